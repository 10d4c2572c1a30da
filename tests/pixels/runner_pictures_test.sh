#!/bin/sh
# The runner's pictures: `shot` gives exactly the window's pixels, a frame after `surface` (the GL
# context really lost and reloaded) is the same picture, and `--pages` renders every screen and a
# contact sheet.
set -eu
run=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
# Width and height from a PNG's header.
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{print ($1*16777216+$2*65536+$3*256+$4) "x" ($5*16777216+$6*65536+$7*256+$8)}'; }

"$run" --size 320x200 --store "$dir/store.json" -e "
  frames 30; shot $dir/title.png; surface 320 200; shot $dir/title-after.png
  open 27; wait 1; shot $dir/page.png; surface 320 200; shot $dir/page-after.png" 2>/dev/null \
  || fail "the script did not run"
[ "$(png_size "$dir/title.png")" = 320x200 ] || fail "shot is $(png_size "$dir/title.png"), not the window's 320x200"
cmp -s "$dir/title.png" "$dir/title-after.png" || fail "the title differs after surface"
cmp -s "$dir/page.png" "$dir/page-after.png" || fail "page 27 differs after surface"
cmp -s "$dir/title.png" "$dir/page.png" && fail "the title and page 27 look the same"

if "$run" -e "shot $dir/nowhere/x.png" 2>/dev/null; then fail "a shot that cannot be written succeeded"; fi

"$run" --pages "$dir/pages" --sizes 160x100 --langs es --at 0.5 > "$dir/out.txt" 2>/dev/null || fail "--pages failed: $(cat "$dir/out.txt")"
count=$(ls "$dir/pages/160x100/es" | grep -c '^[0-2][0-9]\.png$')
[ "$count" = 29 ] || fail "--pages wrote $count screens, not 29"
[ "$(png_size "$dir/pages/160x100/es/13.png")" = 160x100 ] || fail "page renders are not 160x100"
[ -s "$dir/pages/contact-160x100-es.png" ] || fail "no contact sheet"
grep -q "Rendered 29 of 29 screens" "$dir/out.txt" || fail "no summary: $(cat "$dir/out.txt")"
if "$run" --pages "$dir/p2" --langs fr 2>/dev/null; then fail "--langs fr was accepted"; fi
echo ok
