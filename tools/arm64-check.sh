#!/usr/bin/env bash
# The book on the phone's processor: cross-builds everything but the JVM host for arm64
# (build-arm64/), runs the unit tests there under qemu, and compares the arm64 runner's scene dumps,
# event logs and shots with the x86-64 runner's (tests/arm64/compare_builds.py).
#   tools/arm64-check.sh                 every screen
#   ARM64_SCREENS=0,7,27 tools/arm64-check.sh
# It installs its tools through tools/setup.sh arm64 and fails, in one line, when they cannot be had:
# it never passes by skipping.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
screens=${ARM64_SCREENS:-0-28}
mkdir -p build-arm64
say() { echo "arm64-check: $*"; }

setup_log=build-arm64/setup.log
setup_ok=1
tools/setup.sh arm64 >"$setup_log" 2>&1 || setup_ok=0
# What the cross build and qemu need, whatever setup said.
missing=()
for program in aarch64-linux-gnu-g++ qemu-aarch64; do
  command -v "$program" >/dev/null || missing+=("$program")
done
arm64_lib=/usr/lib/aarch64-linux-gnu
for module in libpng freetype2 libmpg123 samplerate egl glesv2 sdl2; do
  PKG_CONFIG_LIBDIR=$arm64_lib/pkgconfig:/usr/share/pkgconfig pkg-config --exists "$module" 2>/dev/null \
    || missing+=("$module (arm64)")
done
[ -f $arm64_lib/cmake/GTest/GTestConfig.cmake ] || missing+=("googletest (arm64)")
[ -f $arm64_lib/dri/swrast_dri.so ] || missing+=("Mesa's software driver (arm64)")
[ -f /lib/ld-linux-aarch64.so.1 ] || missing+=("the arm64 loader")
if [ ${#missing[@]} -gt 0 ] || [ $setup_ok -eq 0 ]; then
  reason=$(grep -v '^[[:space:]]*$' "$setup_log" | tail -n 1 || true)
  what="tools/setup.sh arm64 failed"
  if [ ${#missing[@]} -gt 0 ]; then
    what=$(printf '%s, ' "${missing[@]}")
    what="missing ${what%, }"
  fi
  say "FAILED: $what (setup said: ${reason:-nothing}; all of it in $setup_log)" >&2
  exit 1
fi

# The x86-64 runner to compare with (already built when tools/test.sh calls this).
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$jobs" --target talvorinda-run

# The toolchain is read when the folder is first configured; CMake warns when it is given again.
toolchain=()
[ -f build-arm64/CMakeCache.txt ] || toolchain=(-DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake)
cmake -S . -B build-arm64 -G Ninja "${toolchain[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTALVORINDA_BENCH=OFF >/dev/null
cmake --build build-arm64 -j "$jobs"

# CTest runs a test's arm64 program through qemu when the test names it as its command. Tests that
# start a program themselves (from a script, or labelled host: the runner's command line, its
# pictures and video, the window player) would need the kernel to run arm64 programs by itself, so
# they stay x86-64 only, as do the JVM tests, which the cross build leaves out. The list is printed.
tests=$(cd build-arm64 && ctest --show-only=json-v1 | python3 -c '
import json, sys
def labels(test):
    for p in test.get("properties", []):
        if p["name"] == "LABELS":
            return p["value"]
    return []
tests = json.load(sys.stdin)["tests"]
native = [t["name"] for t in tests
          if not t.get("command") or "qemu-aarch64" not in t["command"][0] or "host" in labels(t)]
print(len(tests) - len(native), "|".join(native))')
read -r emulated native <<<"$tests"
if [ "$emulated" -eq 0 ]; then
  say "FAILED: build-arm64 has no test that runs under qemu (is it configured with cmake/aarch64-linux-gnu.cmake?)" >&2
  exit 1
fi
say "$emulated tests under qemu; x86-64 only: ${native//|/, }, the JVM host and JNI-under-a-VM tests"

# Both halves run even when the first fails: together they tell more about what differs. The tests
# run one process per test program (tests/arm64/run_tests.py): under qemu a process costs seconds.
status=0
IFS='|' read -r -a native_tests <<<"$native"
python3 tests/arm64/run_tests.py build-arm64 --jobs "$jobs" --exclude "${native_tests[@]}" || status=1

rm -rf build-arm64/compare
python3 tests/arm64/compare_builds.py --native build/bin/talvorinda-run \
  --arm64 build-arm64/bin/talvorinda-run --out build-arm64/compare --screens "$screens" --jobs "$jobs" || status=1
[ $status -eq 0 ] || say "FAILED: the arm64 build does not behave as the x86-64 one (see above)" >&2
exit $status
