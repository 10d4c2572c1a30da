#!/usr/bin/env bash
# ThreadSanitizer on the tests whose work crosses threads: the host's audio thread pulling the mix,
# the decode worker preparing pictures, and reading along with the narration. A clang build of its
# own (build-tsan); any report fails the run. tests/tsan.supp names only Mesa's libraries.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh test
jobs=${TALVORINDA_JOBS:-$(nproc)}
build=${TSAN_BUILD:-build-tsan}
tests=(eng_audio_test eng_scene_graph_test lookahead_test book_reading_test pixels_test)
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
  -DCMAKE_CXX_COMPILER=clang++ -DTALVORINDA_SANITIZE_THREAD=ON -DTALVORINDA_BENCH=OFF >/dev/null
cmake --build "$build" -j "$jobs" --target "${tests[@]}"
export TSAN_OPTIONS="suppressions=$(pwd)/tests/tsan.supp halt_on_error=1 second_deadlock_stack=1"
failed=()
for t in "${tests[@]}"; do
  echo "tsan.sh: $t"
  (cd "$build" && "bin/$t" --gtest_brief=1) || failed+=("$t")
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "tsan.sh: ThreadSanitizer or the tests failed in: ${failed[*]}" >&2
  exit 1
fi
echo "tsan.sh: ${#tests[@]} test programs clean under ThreadSanitizer"
