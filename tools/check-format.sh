#!/usr/bin/env bash
# Fails, naming the files, when a C++ source does not follow .clang-format.
# `cmake --build build --target format` (or clang-format -i FILE) puts them right.
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v clang-format >/dev/null; then
  echo "check-format: clang-format is missing (tools/setup.sh test installs it)" >&2
  exit 1
fi
mapfile -t sources < <(git ls-files '*.cpp' '*.h')
bad=()
for f in "${sources[@]}"; do
  clang-format --dry-run -Werror "$f" >/dev/null 2>&1 || bad+=("$f")
done
if [ ${#bad[@]} -gt 0 ]; then
  echo "check-format: ${#bad[@]} of ${#sources[@]} files do not follow .clang-format:" >&2
  printf '  %s\n' "${bad[@]}" >&2
  exit 1
fi
echo "check-format: all ${#sources[@]} C++ files follow .clang-format"
