#!/bin/sh
# The window player under a virtual X display: it opens, a click on the title screen opens page 1,
# the keyboard turns the page and goes home, the window can be resized (the book stays its size,
# letterboxed), and it quits cleanly. Without any display it says so in one line and fails.
set -eu
player=$1
dir=$(mktemp -d)
pid=
# Only the player this script started, by its own id.
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*" >&2; [ -f "$dir/err" ] && grep -v '^ALSA' "$dir/err" >&2; exit 1; }
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{print ($1*16777216+$2*65536+$3*256+$4) "x" ($5*16777216+$6*65536+$7*256+$8)}'; }

if env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$player" 2>"$dir/nodisplay"; then fail "ran without a display"; fi
[ "$(wc -l < "$dir/nodisplay")" = 1 ] || fail "more than one line without a display: $(cat "$dir/nodisplay")"
grep -q "no display" "$dir/nodisplay" || fail "unclear message: $(cat "$dir/nodisplay")"

if [ -z "${DISPLAY:-}" ]; then
    command -v xvfb-run >/dev/null && command -v xdotool >/dev/null || { echo "SKIP: no xvfb-run or xdotool"; exit 77; }
    exec xvfb-run -a -s "-screen 0 1280x900x24" "$0" "$@"
fi

# Waits up to 15 s for an event log line matching $1.
await() {
    for _ in $(seq 150); do
        grep -q "$1" "$dir/events" 2>/dev/null && return 0
        kill -0 "$pid" 2>/dev/null || fail "the player died waiting for $1"
        sleep 0.1
    done
    fail "no event matching $1"
}

cd "$dir"
"$player" --size 640x400 --store "$dir/store.json" --events "$dir/events" 2>"$dir/err" &
pid=$!
win=$(timeout 20 xdotool search --sync --name Talvorinda | head -1) || fail "no window appeared"
await '"to":"MenuScene"'
sleep 0.5
xdotool mousemove --window "$win" 300 250 click 1
await '"kind":"scene.replace".*"to":"Scene1"'
sleep 1.5
xdotool key --window "$win" Right
await '"to":"Scene2"'
sleep 1.5
xdotool windowsize "$win" 1000 400
sleep 0.5
xdotool key --window "$win" F12
for _ in $(seq 50); do ls talvorinda-*.png >/dev/null 2>&1 && break; sleep 0.1; done
shot=$(ls talvorinda-*.png 2>/dev/null | head -1)
[ -n "$shot" ] || fail "F12 saved no screenshot"
[ "$(png_size "$shot")" = 640x400 ] || fail "the letterboxed book is $(png_size "$shot"), not 640x400"
# The home button, through the keyboard, now in the resized window.
xdotool key --window "$win" Escape
await '"to":"MenuScene","transition":"pageTurn"'
kill -TERM "$pid"
status=0
wait "$pid" || status=$?
pid=
[ "$status" = 0 ] || fail "the player exited with $status"
echo ok
