#!/usr/bin/env bash
# Installs the Debian packages the project needs. Safe to run again: it installs only what is missing.
#   tools/setup.sh            what reading the book needs: build the library, the player and the runner
#   tools/setup.sh test       also what the tests and benchmarks need (tools/test.sh asks for it)
#   tools/setup.sh art        also the SVG renderer for art/render.sh
#   tools/setup.sh voices     also the speech tools for tools/narrate.py
#   tools/setup.sh arm64      also the arm64 cross compiler, qemu and the arm64 libraries (tools/arm64-check.sh)
#   tools/setup.sh web        also emscripten, Chromium and Node for the book in a browser, then the
#                             C libraries built with emcc from Debian's sources (tools/web-libs.sh)
#   tools/setup.sh --list ... prints the packages of those sets, one a line, and installs nothing
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  libsdl2-dev libegl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri
  libasound2-dev      # the player quiets ALSA's own messages
  libfreetype-dev libpng-dev libmpg123-dev libsamplerate0-dev nlohmann-json3-dev
  android-libnativehelper-dev   # jni.h without a JDK
  # the runner's --video; the runner is built for reading too (it renders the pages when no window opens)
  libavformat-dev libavcodec-dev libswscale-dev libswresample-dev libavutil-dev
)
list=0
web=0
for extra in "$@"; do
  case "$extra" in
    --list) list=1 ;;
    test) packages+=(
            libgtest-dev libgmock-dev libbenchmark-dev
            default-jdk-headless      # the JVM host test
            xvfb xdotool xauth        # the window player under a virtual display
            python3
            sox lame                  # the tests make their MP3 fixtures with these
            clang libclang-rt-dev     # the fuzz harnesses: clang's libFuzzer and sanitizers (tools/fuzz.sh)
            clang-format              # the format check (tools/check-format.sh)
          ) ;;
    art) packages+=(librsvg2-bin fonts-sil-andika) ;;
    voices) packages+=(festival festvox-us-slt-hts espeak-ng sox libsox-fmt-mp3 lame python3) ;;
    # Mesa's arm64 drivers let the cross-built runner draw under qemu as the x86-64 one does.
    arm64) packages+=(g++-aarch64-linux-gnu qemu-user
                      libpng-dev:arm64 libfreetype-dev:arm64 libmpg123-dev:arm64 libsamplerate0-dev:arm64
                      libegl-dev:arm64 libgles-dev:arm64 libegl-mesa0:arm64 libgl1-mesa-dri:arm64
                      libgtest-dev:arm64 libsdl2-dev:arm64 libasound2-dev:arm64
                      libavformat-dev:arm64 libavcodec-dev:arm64 libswscale-dev:arm64
                      libswresample-dev:arm64 libavutil-dev:arm64) ;;
    # dpkg-dev, patch and the decompressors unpack the libraries' source packages; python3 serves.
    # npm only where no other package brought it (some Node builds ship their own).
    # rsvg-convert makes the home-screen icons (tools/web-offline.py); fonttools cuts the font
    # (tools/web-font.py).
    web) web=1
         packages+=(emscripten chromium nodejs dpkg-dev patch bzip2 xz-utils python3 librsvg2-bin
                   python3-fonttools)
         command -v npm >/dev/null || packages+=(npm) ;;
    *) echo "setup.sh: unknown extra '$extra' (test, art, voices, arm64, web)" >&2; exit 2 ;;
  esac
done
if [ "$list" = 1 ]; then
  printf '%s\n' "${packages[@]}"
  exit 0
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
web_libs=("$(dirname "$0")/web-libs.sh")
if [ ${#missing[@]} -eq 0 ]; then
  [ "$web" = 0 ] || exec "${web_libs[@]}"
  exit 0
fi
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null 2>&1; then
    # Nothing here can install for a plain user: say what root must run instead of failing on sudo.
    echo "setup.sh: these packages are missing: ${missing[*]}" >&2
    echo "setup.sh: as root, run: $0${*:+ $*}   (or: apt-get install ${missing[*]})" >&2
    exit 1
  fi
  sudo_cmd=(sudo)
fi
echo "setup.sh: installing ${missing[*]}"
# Packages for another processor come through dpkg's multiarch, once that architecture is known.
if printf '%s\n' "${missing[@]}" | grep -q ':arm64$' && ! dpkg --print-foreign-architectures | grep -qx arm64; then
  "${sudo_cmd[@]}" dpkg --add-architecture arm64
fi
export DEBIAN_FRONTEND=noninteractive
# Another install holding apt's lock (an update running at boot) is waited for, not failed on.
wait_lock=(-o DPkg::Lock::Timeout=600)
"${sudo_cmd[@]}" apt-get "${wait_lock[@]}" update -qq
"${sudo_cmd[@]}" apt-get "${wait_lock[@]}" install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
[ "$web" = 0 ] || exec "${web_libs[@]}"
