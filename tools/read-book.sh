#!/usr/bin/env bash
# Reads the book: builds what is needed and opens it in a window. On a machine without a display
# it says so and renders every screen headless instead, printing where the pictures are.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target talvorinda-run talvorinda_player

if [ -x build/bin/talvorinda ] && { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; }; then
  exec build/bin/talvorinda "$@"
fi
echo "No display here: rendering every screen headless instead."
if build/bin/talvorinda-run --help | grep -q -- --pages; then
  build/bin/talvorinda-run --pages out/pages
  echo "Pages and contact sheets are in out/pages/"
else
  build/bin/talvorinda-run -e 'frames 1; dump'
fi
