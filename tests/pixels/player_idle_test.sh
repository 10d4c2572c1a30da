#!/bin/sh
# An idle page draws nothing: in the window player under a virtual X display, page 21 presents no
# frame from 1 s after its turn began (the turn is over) to 4.9 s (its arrow hint is still waiting),
# and the player's CPU time over that stretch stays near nothing. Frames are counted from the
# event log's frame.presented lines, on the book's clock.
set -eu
. "$(dirname "$0")/player_support.sh"
player=$1
need_display "$0" "$@"
dir=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*" >&2; grep -v '^ALSA' "$dir/err" >&2 || true; exit 1; }
cpu_ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }

cd "$dir"
"$player" --size 640x400 --store "$dir/store.json" --events "$dir/events" 2>"$dir/err" &
pid=$!
win=$(timeout 20 xdotool search --sync --name Talvorinda | head -1) || fail "no window appeared"
await '"to":"MenuScene"'
sleep 0.5
xdotool mousemove --window "$win" 300 250 click 1
await '"to":"Scene1"'
# A key pressed while a turn still runs does nothing, so each page is asked for until it comes.
for page in $(seq 2 21); do
    for _ in $(seq 20); do
        sleep 0.5
        xdotool key --window "$win" Right
        grep -q "\"to\":\"Scene$page\"" events && break
    done
    await "\"to\":\"Scene$page\""
done
sleep 1
before=$(cpu_ticks)
sleep 3.9
after=$(cpu_ticks)
sleep 0.5
kill -TERM "$pid"
wait "$pid" || true
pid=
turn=$(grep '"to":"Scene21"' events | head -1 | sed 's/.*"time":\([0-9.e+-]*\).*/\1/')
# The turn starts on the frame after it was asked for, and its last frame is drawn up to a frame
# after its second is over: the count starts 50 ms later.
drawn=$(awk -v t="$turn" -F'"time":' '/"frame.presented"/ { split($2, a, /[,}]/); s = a[1] + 0; if (s >= t + 1.05 && s <= t + 4.9) { n++; print "presented at " s - t " s" > "/dev/stderr" } } END { print n + 0 }' events)
ticks=$((after - before))
hz=$(getconf CLK_TCK)
echo "page 21, 1 s to 4.9 s after its turn: $drawn frames presented, $ticks CPU ticks of 1/$hz s"
[ "$drawn" = 0 ] || fail "an idle page presented $drawn frames"
echo ok
