#!/usr/bin/env bash
# Builds the libFuzzer harnesses of fuzz/ with clang (ASan + UBSan, float-cast-overflow included)
# and runs each for SECONDS, as many at once as there are cores; then runs the whole asset fault
# table in the sanitizer build.
#   tools/fuzz.sh [--no-faults] [SECONDS] [HARNESS...]    default: 60 s each, every harness
#   tools/fuzz.sh 3600                                     an hour each
#   tools/fuzz.sh 600 store png                            ten minutes for two of them
# Harnesses: store png mp3 font script window_size. Each one grows a working corpus in
# build-fuzz/corpus/NAME, seeded from fuzz/corpus/NAME (add a finding's input there once it is
# fixed); findings go to build-fuzz/findings/NAME/. FUZZ_BUILD sets another build folder,
# FUZZ_JOBS how many run at once. Exit 1 when any harness found something.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)

faults=1
if [ "${1:-}" = "--no-faults" ]; then
  faults=0
  shift
fi
seconds=${1:-60}
shift || true
all_harnesses=(store png mp3 font script window_size)
harnesses=("$@")
[ ${#harnesses[@]} -gt 0 ] || harnesses=("${all_harnesses[@]}")
for h in "${harnesses[@]}"; do
  [ -d "fuzz/corpus/$h" ] || { echo "fuzz.sh: no harness '$h' (${all_harnesses[*]})" >&2; exit 2; }
done

# The fuzz build is a full one with its tests, and clang: the test set has both.
tools/setup.sh test
build=${FUZZ_BUILD:-build-fuzz}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
  -DCMAKE_CXX_COMPILER=clang++ -DTALVORINDA_FUZZ=ON -DTALVORINDA_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target "${harnesses[@]/#/fuzz_}"

jobs=${FUZZ_JOBS:-$(nproc)}
echo "fuzz.sh: ${#harnesses[@]} harnesses, ${seconds} s each, ${jobs} at once"
run_one() {
  local h=$1 log="$build/findings/$h.log"
  mkdir -p "$build/corpus/$h" "$build/findings/$h"
  # The working corpus first: libFuzzer writes new inputs only to the first folder.
  if "$build/bin/fuzz_$h" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2560 \
      -print_final_stats=1 -artifact_prefix="$build/findings/$h/" \
      "$build/corpus/$h" "$repo/fuzz/corpus/$h" >"$log" 2>&1; then
    echo "  $h: $(grep -E '^#[0-9]+.*DONE' "$log" | tail -1 | sed 's/ *lim:.*//')"
  else
    echo "  $h: FOUND SOMETHING (log $log, input in $build/findings/$h/)"
    grep -E 'ERROR|SUMMARY|broken promise|runtime error|Test unit written' "$log" | head -8 | sed 's/^/    /'
    return 1
  fi
}
failed=0
running=0
for h in "${harnesses[@]}"; do
  if [ "$running" -ge "$jobs" ]; then
    wait -n || failed=1
    running=$((running - 1))
  fi
  run_one "$h" &
  running=$((running + 1))
done
while [ "$running" -gt 0 ]; do
  wait -n || failed=1
  running=$((running - 1))
done

if [ "$faults" -eq 1 ]; then
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTALVORINDA_SANITIZE=ON -DTALVORINDA_BENCH=OFF >/dev/null
  cmake --build build-asan -j "$(nproc)" --target talvorinda-run
  python3 tests/assets/asset_faults_test.py --all --runner build-asan/bin/talvorinda-run --assets assets || failed=1
fi
exit "$failed"
