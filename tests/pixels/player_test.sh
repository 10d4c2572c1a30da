#!/bin/sh
# The window player under a virtual X display: it opens, a click on the title screen opens page 1,
# the keyboard turns the page and goes home, the window can be resized (the book stays its size,
# letterboxed), full screen without a window manager keeps the letterbox right, screenshots never
# overwrite each other, the outside link and the interstitial show what a phone would do, and it
# quits cleanly with no sound library chatter. Without a display it says so in one line and fails.
set -eu
. "$(dirname "$0")/player_support.sh"
player=$1
dir=$(mktemp -d)
pid=
# Only the player this script started, by its own id.
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*" >&2; [ -f "$dir/err" ] && cat "$dir/err" >&2; exit 1; }
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{print ($1*16777216+$2*65536+$3*256+$4) "x" ($5*16777216+$6*65536+$7*256+$8)}'; }

# No display named, and one named that is not there (no X server listens on :9999).
for display in "" ":9999"; do
    status=0
    env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER ${display:+DISPLAY=$display} "$player" \
        >/dev/null 2>"$dir/nodisplay" || status=$?
    [ "$status" = 1 ] || fail "exit $status, not 1, with DISPLAY='$display'"
    [ "$(wc -l < "$dir/nodisplay")" = 1 ] || fail "not one line with DISPLAY='$display': $(cat "$dir/nodisplay")"
    grep -q "no display" "$dir/nodisplay" || fail "unclear message: $(cat "$dir/nodisplay")"
    [ -z "$display" ] || grep -q "'$display'" "$dir/nodisplay" || fail "the display tried is not named: $(cat "$dir/nodisplay")"
done
# Assets that are not the book: one line naming the folder, exit 1, before any window opens.
mkdir "$dir/empty"
for assets in "$dir/absent" "$dir/empty"; do
    status=0
    "$player" --assets "$assets" >/dev/null 2>"$dir/noassets" || status=$?
    [ "$status" = 1 ] || fail "exit $status, not 1, with --assets $assets"
    [ "$(wc -l < "$dir/noassets")" = 1 ] && grep -q "$assets" "$dir/noassets" ||
        fail "not one line naming $assets: $(cat "$dir/noassets")"
done

need_display "$0" "$@"


# The book's size letterboxed into the window as X really has it.
expected_box() {
    xdotool getwindowgeometry "$win" | awk '/Geometry/ { split($2, g, "x");
        s = g[1] / 640; if (g[2] / 400 < s) s = g[2] / 400; printf "%dx%d", int(640 * s + 0.5), int(400 * s + 0.5) }'
}
shots() { ls talvorinda-*.png 2>/dev/null | wc -l; }
await_shots() {
    for _ in $(seq 50); do [ "$(shots)" -ge "$1" ] && return 0; sleep 0.1; done
    fail "$(shots) screenshots, not $1"
}

cd "$dir"
"$player" --size 640x400 --store "$dir/store.json" --events "$dir/events" >"$dir/out" 2>"$dir/err" &
pid=$!
win=$(timeout 20 xdotool search --sync --name Talvorinda | head -1) || fail "no window appeared"
await '"to":"MenuScene"'
sleep 0.5
# The corner picture is an outside link: the desktop says what a phone would open.
xdotool mousemove --window "$win" 25 370 click 1
await '"args":\[0,3\].*"method":"openUrlJNI"'
sleep 0.3
grep -q "open link 3 (the title's corner picture), in English" "$dir/out" || fail "no note of link 3: $(cat "$dir/out")"
case $(xdotool getwindowname "$win") in *"link 3"*) ;; *) fail "the title shows no note: $(xdotool getwindowname "$win")" ;; esac
xdotool mousemove --window "$win" 300 250 click 1
await '"kind":"scene.replace".*"to":"Scene1"'
sleep 1.5
xdotool key --window "$win" Right
await '"to":"Scene2"'
sleep 1.5
xdotool windowsize "$win" 1000 400
sleep 0.5
[ "$(xdotool getwindowname "$win")" = Talvorinda ] || fail "the note outlived the next touch"
xdotool key --window "$win" F12
await_shots 1
first=$(ls talvorinda-*.png)
# The line names the whole path, so a reader knows where to look.
named() { grep -q "^screenshot: $(pwd -P)/$first\$" "$dir/out"; }
for _ in $(seq 50); do named && break; sleep 0.1; done
named || fail "the screenshot line does not name the whole path: $(cat "$dir/out")"
[ "$(png_size "$first")" = 640x400 ] || fail "the letterboxed book is $(png_size "$first"), not 640x400"
# Full screen; without a window manager (as under xvfb-run) the window keeps its size while SDL
# believes it changed. Three shots within a second or so: at least two share a second.
xdotool key --window "$win" F11
sleep 0.5
for _ in 1 2 3; do xdotool key --window "$win" F12; sleep 0.15; done
await_shots 4
box=$(expected_box)
for shot in talvorinda-*.png; do
    [ "$shot" = "$first" ] && continue
    [ "$(png_size "$shot")" = "$box" ] || fail "in full screen the book is $(png_size "$shot"), not $box"
done
# The home button, through the keyboard, now in the resized window.
xdotool key --window "$win" Escape
await '"to":"MenuScene","transition":"pageTurn"'
grep -q "interstitial" "$dir/out" || fail "no note of the interstitial: $(cat "$dir/out")"
kill -TERM "$pid"
status=0
wait "$pid" || status=$?
pid=
[ "$status" = 0 ] || fail "the player exited with $status"
if grep -q '^ALSA' "$dir/err"; then fail "the sound library printed its own messages"; fi

# Event log and frame times on a full device: checked as they close, exit 2 with a line each.
if [ -c /dev/full ]; then
    "$player" --size 320x200 --store "$dir/store.json" --events /dev/full --frame-times /dev/full \
        >/dev/null 2>"$dir/err" &
    pid=$!
    timeout 20 xdotool search --sync --pid "$pid" --name Talvorinda >/dev/null || fail "no window with a full device"
    sleep 0.5
    kill -TERM "$pid"
    status=0
    wait "$pid" || status=$?
    pid=
    [ "$status" = 2 ] || fail "exit $status, not 2, with the events on a full device"
    [ "$(grep -c "/dev/full.*No space left" "$dir/err")" = 2 ] || fail "not a line for each output: $(cat "$dir/err")"
    [ -c /dev/full ] || fail "the device is gone"
fi
echo ok
