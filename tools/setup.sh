#!/usr/bin/env bash
# Installs the Debian packages the project needs. Safe to run again: it installs only what is missing.
#   tools/setup.sh            build, run and test
#   tools/setup.sh art        also the SVG renderer for art/render.sh
#   tools/setup.sh voices     also the speech tools for tools/narrate.py
#   tools/setup.sh arm64      also the arm64 cross compiler, qemu and the arm64 libraries (tools/arm64-check.sh)
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  libsdl2-dev libegl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri
  libfreetype-dev libpng-dev libmpg123-dev nlohmann-json3-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  default-jdk-headless
  xvfb xdotool xauth
  python3
  sox lame            # the tests make their MP3 fixtures with these
  libavformat-dev libavcodec-dev libswscale-dev libswresample-dev libavutil-dev   # the runner's --video
)
for extra in "$@"; do
  case "$extra" in
    art) packages+=(librsvg2-bin fonts-sil-andika) ;;
    voices) packages+=(festival festvox-us-slt-hts espeak-ng libsox-fmt-mp3) ;;
    # Mesa's arm64 drivers let the cross-built runner draw under qemu as the x86-64 one does.
    arm64) packages+=(g++-aarch64-linux-gnu qemu-user
                      libpng-dev:arm64 libfreetype-dev:arm64 libmpg123-dev:arm64
                      libegl-dev:arm64 libgles-dev:arm64 libegl-mesa0:arm64 libgl1-mesa-dri:arm64
                      libgtest-dev:arm64 libsdl2-dev:arm64
                      libavformat-dev:arm64 libavcodec-dev:arm64 libswscale-dev:arm64
                      libswresample-dev:arm64 libavutil-dev:arm64) ;;
    *) echo "setup.sh: unknown extra '$extra' (art, voices, arm64)" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
echo "setup.sh: installing ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
# Packages for another processor come through dpkg's multiarch, once that architecture is known.
if printf '%s\n' "${missing[@]}" | grep -q ':arm64$' && ! dpkg --print-foreign-architectures | grep -qx arm64; then
  "${sudo_cmd[@]}" dpkg --add-architecture arm64
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
