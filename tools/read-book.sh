#!/usr/bin/env bash
# Reads the book: installs what reading needs, builds the player and the runner, and opens the book
# in a window. Whenever no window can open here (no display, a display that is not there, no GLES2)
# it renders every screen headless instead and prints where the pictures are.
#   tools/read-book.sh [player options]      see build/bin/talvorinda --help
#   TALVORINDA_BUILD=DIR   the build folder (default build; one already set up keeps its settings)
#   TALVORINDA_PAGES=DIR   where the headless pictures go (default out/pages)
set -euo pipefail
# The player runs where the reader started it: F12's shots and relative paths in the options land there.
start=$(pwd)
cd "$(dirname "$0")/.."
repo=$(pwd)
build=${TALVORINDA_BUILD:-build}
case "$build" in /*) ;; *) build="$repo/$build" ;; esac
pages=${TALVORINDA_PAGES:-out/pages}
tools/setup.sh
# A new folder builds no tests, so reading needs no test tools; tools/test.sh turns them on.
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTALVORINDA_TESTS=OFF -DTALVORINDA_BENCH=OFF >/dev/null
fi
cmake --build "$build" -j "$(nproc)" --target talvorinda-run talvorinda_player

# The player exits 1, having said why in one line, exactly when no window can open here.
status=1
if [ -x "$build/bin/talvorinda" ]; then
  status=0
  (cd "$start" && "$build/bin/talvorinda" "$@") || status=$?
fi
[ "$status" = 1 ] || exit "$status"
echo "No window here: rendering every screen headless instead."
if "$build/bin/talvorinda-run" --help | grep -q -- --pages; then
  "$build/bin/talvorinda-run" --pages "$pages"
  echo "Pages and contact sheets are in $pages/"
else
  "$build/bin/talvorinda-run" -e 'frames 1; dump'
fi
