#!/bin/sh
# tools/read-book.sh where no window can open (a display is named that is not there): the player
# says so in one line, and the script renders every screen headless instead and succeeds. The
# player runs in the folder the reader started from.
set -eu
build=$1
repo=$(cd "$(dirname "$0")/../.." && pwd)
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*" >&2; cat "$dir/out" >&2; exit 1; }

# Started from a folder of the reader's own: the player runs there, so a relative path (the events
# file here, F12's shots in a window) lands where the reader is, not in the repository.
mkdir "$dir/reader"
status=0
(cd "$dir/reader" && env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=:9999 XDG_DATA_HOME="$dir" \
    TALVORINDA_BUILD="$build" TALVORINDA_PAGES="$dir/pages" "$repo/tools/read-book.sh" \
    --events events.jsonl) >"$dir/out" 2>&1 || status=$?
[ "$status" = 0 ] || fail "read-book.sh exited with $status"
[ -f "$dir/reader/events.jsonl" ] || fail "the player did not run in the reader's folder"
grep -q "talvorinda: no display" "$dir/out" || fail "the player did not say why"
grep -q "Pages and contact sheets are in $dir/pages/" "$dir/out" || fail "no word of where the pictures are"
for lang in en es; do
    [ -s "$dir/pages/contact-1280x800-$lang.png" ] || fail "no contact sheet for $lang"
    [ "$(ls "$dir/pages/1280x800/$lang" | grep -c '\.png$')" = 29 ] || fail "not 29 screens for $lang"
done
echo ok
