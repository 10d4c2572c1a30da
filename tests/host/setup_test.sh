#!/bin/sh
# tools/setup.sh run by a plain user on a machine without sudo, with a package missing: it says
# what root must run and exits 1, instead of failing on a missing sudo. Runs as root (to become
# nobody); elsewhere it is skipped.
set -eu
repo=$(cd "$(dirname "$0")/../.." && pwd)
[ "$(id -u)" = 0 ] || { echo "skipped: needs root to run as another user"; exit 77; }
! command -v sudo >/dev/null 2>&1 || { echo "skipped: this machine has sudo"; exit 77; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*" >&2; cat "$dir/out" >&2; exit 1; }
chmod 755 "$dir"
# A machine where nothing is installed yet, and no sudo on the path.
mkdir "$dir/bin"
printf '#!/bin/sh\nexit 1\n' > "$dir/bin/dpkg-query"
chmod 755 "$dir/bin/dpkg-query"
status=0
setpriv --reuid=nobody --regid=nogroup --clear-groups env PATH="$dir/bin:/usr/bin:/bin" \
    bash "$repo/tools/setup.sh" test >"$dir/out" 2>&1 || status=$?
[ "$status" = 1 ] || fail "exit $status, not 1"
grep -q "as root, run: .*tools/setup.sh test" "$dir/out" || fail "it does not say what to run as root"
grep -q "apt-get install .*libgtest-dev" "$dir/out" || fail "it does not name the missing packages"
if grep -q "sudo" "$dir/out"; then fail "it tried sudo"; fi
echo ok
