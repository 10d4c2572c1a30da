#!/usr/bin/env bash
# Checks the format, then builds everything and runs every test: once in the normal build, once with AddressSanitizer and
# UndefinedBehaviorSanitizer (the JVM host test runs only in the normal build: the JVM and ASan do
# not share a process well). Then the threaded tests under ThreadSanitizer, each fuzz harness for 30 s (tools/fuzz.sh runs them longer), and
# the same book cross-built for arm64, the phone's processor, checked under qemu against the x86-64
# build (tools/arm64-check.sh); last, the book in headless Chromium (tests/web).
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh test
jobs=${TALVORINDA_JOBS:-$(nproc)}

# Every C++ file follows .clang-format (cmake --build build --target format puts them right).
tools/check-format.sh

# Tests and benchmarks on by name: tools/read-book.sh may have set this folder up without them.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTALVORINDA_TESTS=ON -DTALVORINDA_BENCH=ON >/dev/null
cmake --build build -j "$jobs"
(cd build && ctest --output-on-failure -j "$jobs" --timeout 600)

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTALVORINDA_SANITIZE=ON -DTALVORINDA_BENCH=OFF -DTALVORINDA_TESTS=ON >/dev/null
cmake --build build-asan -j "$jobs"
# Mesa's software renderer keeps a few allocations for the life of the process.
(cd build-asan && ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --output-on-failure -j "$jobs" --timeout 900 -LE host)

# The tests whose work crosses threads, under ThreadSanitizer (clang).
tools/tsan.sh

# The asset fault table ran above in the sanitizer build (sampled); only the harnesses here.
tools/fuzz.sh --no-faults 30

tools/arm64-check.sh

# The book in a browser: the web build, then Debian's Chromium, headless, drives out/web/ against the
# runner built above (tests/web; puppeteer-core as the lockfile pins it, no install scripts run).
tools/setup.sh web
tools/web.sh --build
(cd tests/web && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error && node --test book.test.mjs)
