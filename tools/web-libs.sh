#!/usr/bin/env bash
# Builds the C libraries of the web build (zlib, libpng, FreeType, libmpg123, libsamplerate) with
# emcc from Debian's source packages, with the JSON headers beside them, into a prefix of their own:
# build-web/prefix (lib/, include/, lib/pkgconfig/). A library already built (its stamp in
# prefix/stamps names the source version) is kept; delete its stamp, or the prefix, to build it
# again. Each build's log is build-web/NAME.log.
#   tools/web-libs.sh [--jobs N]
# The sources come through `apt-get source` with a private APT configuration under build-web/apt,
# so the system's own sources stay as they are. Only the main suite of this system's release is
# asked, from the archive mirror the system already uses for it (its security suite did not serve
# every source); TALVORINDA_DEBIAN_MIRROR names another mirror.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
work=$root/build-web
prefix=$work/prefix
jobs=4
while [ $# -gt 0 ]; do
  case "$1" in
    --jobs) jobs=${2:?--jobs needs a number}; shift 2 ;;
    -h|--help) sed -n '2,11p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "web-libs.sh: unknown option '$1'" >&2; exit 2 ;;
  esac
done
suite=$(. /etc/os-release 2>/dev/null && echo "${VERSION_CODENAME:-}")
suite=${suite:-bookworm}
# The mirror of this release's main suite, from the system's own APT sources (one-line and deb822
# files alike), even where their package lists have been cleaned away.
system_mirror() {
  local files=() f
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] && files+=("$f")
  done
  [ ${#files[@]} -gt 0 ] || return 0
  awk -v suite="$suite" '
    FNR == 1 { uris = ""; suites = ""; deb = 0 }
    /^[[:space:]]*deb[[:space:]]/ {
      sub(/\[[^]]*\][[:space:]]*/, "")
      if ($3 == suite && $0 ~ /[[:space:]]main([[:space:]]|$)/) { print $2; exit }
    }
    /^Types:.*[[:space:]]deb([[:space:]]|$)/ { deb = 1 }
    /^URIs:/ { uris = $2 }
    /^Suites:/ { suites = " " $0 " " }
    /^[[:space:]]*$/ || /^Components:.*main/ {
      if (deb && uris != "" && index(suites, " " suite " ") && $0 ~ /main/) { print uris; exit }
      if ($0 ~ /^[[:space:]]*$/) { uris = ""; suites = ""; deb = 0 }
    }' "${files[@]}" | head -n1
}
mirror=${TALVORINDA_DEBIAN_MIRROR:-$(system_mirror)}
if [ -z "$mirror" ]; then
  echo "web-libs.sh: no Debian mirror for $suite/main in the system's APT sources; set TALVORINDA_DEBIAN_MIRROR" >&2
  exit 1
fi

for tool in emcc emcmake emconfigure emmake apt-get dpkg-source cmake; do
  command -v "$tool" >/dev/null || { echo "web-libs.sh: $tool is missing (tools/setup.sh web)" >&2; exit 1; }
done
# Debian's emcc finds its JS modules (acorn, ...) only through NODE_PATH.
export NODE_PATH=/usr/share/nodejs
# pkg-config must see the wasm prefix and nothing of the host's x86-64 libraries.
export PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig PKG_CONFIG_PATH=
mkdir -p "$prefix/stamps" "$prefix/lib/pkgconfig" "$prefix/include" "$work/src"

apt_dir=$work/apt
mkdir -p "$apt_dir/parts" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $mirror $suite main" \
  >"$apt_dir/sources.list"
apt_opts=(
  -o Dir::Etc::sourcelist="$apt_dir/sources.list" -o Dir::Etc::sourceparts="$apt_dir/parts"
  -o Dir::State="$apt_dir" -o Dir::State::Lists="$apt_dir/lists" -o Dir::State::status=/var/lib/dpkg/status
  -o Dir::Cache="$apt_dir/cache" -o Dir::Cache::pkgcache= -o Dir::Cache::srcpkgcache=
  # The private folders belong to whoever runs this; APT's download user could not write them.
  -o APT::Sandbox::User="$(id -un)"
  -o Debug::NoLocking=1
)

# Unpacks the source package $1 (with Debian's patches applied) under build-web/src and prints its
# folder. The version is the one the release's main suite has.
fetch_source() {
  local package=$1 version folder
  # Once a run (this runs in a subshell, hence the marker): the index names today's versions.
  if [ ! -f "$apt_dir/index-read.$$" ]; then
    echo "web-libs.sh: reading the source index of $suite" >&2
    rm -f "$apt_dir"/index-read.*
    apt-get "${apt_opts[@]}" -qq update >&2
    touch "$apt_dir/index-read.$$"
  fi
  version=$(apt-cache "${apt_opts[@]}" showsrc "$package" | sed -n 's/^Version: //p' | head -n1)
  [ -n "$version" ] || { echo "web-libs.sh: no source package '$package'" >&2; return 1; }
  folder=$work/src/$package-$version
  if [ ! -d "$folder" ]; then
    local tmp=$work/src/tmp-$package
    rm -rf "$tmp" && mkdir -p "$tmp"
    # Its complaints are kept for a failure below: a missing signature alone is no failure.
    (cd "$tmp" && apt-get "${apt_opts[@]}" -qq source --download-only "$package=$version" \
      >"$work/$package-source.log" 2>&1) || true
    # Every file the signed Sources index lists must be here with its checksum, except that an
    # upstream signature (.asc) may be missing: some mirrors do not serve them, and the checksum
    # already vouches for the tarball.
    local uri name size sum missing_sig=0
    while read -r uri name size sum; do
      if [ ! -f "$tmp/$name" ]; then
        case "$name" in
          *.asc) missing_sig=1; continue ;;
          *) cat "$work/$package-source.log" >&2
             echo "web-libs.sh: $name did not download" >&2; return 1 ;;
        esac
      fi
      echo "${sum#SHA256:}  $tmp/$name" | sha256sum --quiet -c - >&2 || return 1
    done < <(apt-get "${apt_opts[@]}" -qq source --print-uris "$package=$version" | grep "^'")
    if [ "$missing_sig" = 0 ]; then
      dpkg-source -x "$tmp"/*.dsc "$tmp/unpacked" >>"$work/$package-source.log" 2>&1 ||
        { cat "$work/$package-source.log" >&2; return 1; }
    else
      # dpkg-source insists on every listed file: unpack as it would, tarballs then Debian's patches.
      mkdir -p "$tmp/unpacked"
      tar -xf "$(ls "$tmp"/*.orig.tar.* | grep -v '\.asc$')" -C "$tmp/unpacked" --strip-components=1
      tar -xf "$tmp"/*.debian.tar.* -C "$tmp/unpacked"
      if [ -f "$tmp/unpacked/debian/patches/series" ]; then
        sed -e 's/#.*//' -e '/^[[:space:]]*$/d' "$tmp/unpacked/debian/patches/series" | while read -r patch opts; do
          patch -d "$tmp/unpacked" ${opts:--p1} -s <"$tmp/unpacked/debian/patches/$patch"
        done
      fi
    fi
    mv "$tmp/unpacked" "$folder"
    rm -rf "$tmp"
  fi
  echo "$folder"
}

built() { [ -f "$prefix/stamps/$1" ]; }
stamp() { basename "$2" >"$prefix/stamps/$1"; echo "web-libs.sh: $1 built ($(basename "$2"))"; }

cmake_lib() {  # source folder, build folder, options...
  local source=$1 build=$2
  shift 2
  rm -rf "$build"
  emcmake cmake -S "$source" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" \
    -DBUILD_SHARED_LIBS=OFF "$@" >"$build.log" 2>&1 || { tail -n 30 "$build.log" >&2; return 1; }
  cmake --build "$build" -j "$jobs" >>"$build.log" 2>&1 || { tail -n 30 "$build.log" >&2; return 1; }
  cmake --install "$build" >>"$build.log" 2>&1
}

start=$SECONDS

if ! built nlohmann_json; then
  # Header-only and the same for every processor: Debian's package (tools/setup.sh) as it is, with
  # its CMake files, which find the headers relative to themselves.
  [ -f /usr/include/nlohmann/json.hpp ] || { echo "web-libs.sh: nlohmann-json3-dev is missing (tools/setup.sh)" >&2; exit 1; }
  rm -rf "$prefix/include/nlohmann" "$prefix/share/cmake/nlohmann_json"
  mkdir -p "$prefix/share/cmake"
  cp -r /usr/include/nlohmann "$prefix/include/"
  cp -r /usr/share/cmake/nlohmann_json "$prefix/share/cmake/"
  version=$(dpkg-query -W -f='${Version}' nlohmann-json3-dev 2>/dev/null || echo unknown)
  echo "nlohmann-json3-dev-$version" >"$prefix/stamps/nlohmann_json"
fi

if ! built zlib; then
  src=$(fetch_source zlib)
  # zlib's CMake wants win32/zlib1.rc, which Debian's tarball leaves out; its own configure is fine.
  (cd "$src" && make distclean >/dev/null 2>&1 || true
   emconfigure ./configure --static --prefix="$prefix" >"$work/zlib.log" 2>&1
   emmake make -j "$jobs" libz.a >>"$work/zlib.log" 2>&1
   emmake make install >>"$work/zlib.log" 2>&1) || { tail -n 30 "$work/zlib.log" >&2; exit 1; }
  stamp zlib "$src"
fi

if ! built libpng; then
  src=$(fetch_source libpng1.6)
  cmake_lib "$src" "$work/libpng" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
    -DPNG_EXECUTABLES=OFF -DPNG_HARDWARE_OPTIMIZATIONS=OFF -DZLIB_ROOT="$prefix"
  stamp libpng "$src"
fi

if ! built freetype; then
  src=$(fetch_source freetype)
  cmake_lib "$src" "$work/freetype" -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON \
    -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON -DFT_REQUIRE_ZLIB=ON -DZLIB_ROOT="$prefix"
  stamp freetype "$src"
fi

if ! built mpg123; then
  src=$(fetch_source mpg123)
  # Its autotools configure does not know wasm32, so its CMake port builds it. That port calls
  # check_type_size without including the module, and under emcc it measures off_t wrongly: the
  # sizes are given (emscripten's off_t is 64-bit, long 32-bit).
  printf 'include(CheckTypeSize)\n' >"$work/mpg123-include.cmake"
  cmake_lib "$src/ports/cmake" "$work/mpg123" -DCMAKE_PROJECT_INCLUDE="$work/mpg123-include.cmake" \
    -DSIZEOF_OFF_T=8 -DSIZEOF_LONG=4 -DHAVE_SIZEOF_OFF_T=TRUE -DHAVE_SIZEOF_LONG=TRUE \
    -DBUILD_PROGRAMS=OFF -DBUILD_LIBOUT123=OFF -DCPU=generic_fpu -DNO_MESSAGES=OFF
  stamp mpg123 "$src"
fi

# Only the fastest converter, the one the engine uses: the other two's filter tables would add
# 1.5 MB to the .wasm. (The stamp's name says so, so a prefix built with all three is built again.)
if ! built libsamplerate-fastest; then
  src=$(fetch_source libsamplerate)
  cmake_lib "$src" "$work/libsamplerate" -DBUILD_TESTING=OFF -DLIBSAMPLERATE_EXAMPLES=OFF \
    -DLIBSAMPLERATE_INSTALL=ON -DLIBSAMPLERATE_ENABLE_SINC_MEDIUM_CONVERTER=OFF \
    -DLIBSAMPLERATE_ENABLE_SINC_BEST_CONVERTER=OFF
  stamp libsamplerate-fastest "$src"
fi

echo "web-libs.sh: the libraries are in $prefix ($((SECONDS - start)) s)"
