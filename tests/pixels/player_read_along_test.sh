#!/bin/sh
# Read-along on time in the window player under a virtual X display, with the sound device SDL's
# driver $2 gives (disk: a device that pulls and writes a file; none: no device at all). In each
# language pages 1, 9 and 20 are read to their end: every word of their captions is lit in the
# first frame the player ran at or after the word's start in the narration manifest (counted from
# the page's music.play), never before, and shown in that frame. Times are the event log's, on the
# book's clock. Judged against the frames that ran, a machine that stalls the player only makes
# that frame come late; a word lit a frame late is lit after a frame that could have shown it.
# With a device, after a stall that cost the book's clock time, the word need only be within the
# quarter second by which the book lets it follow the device.
set -eu
. "$(dirname "$0")/player_support.sh"
player=$1
driver=$2
manifest=$3
need_display "$0" "$@"
dir=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*" >&2; grep -v '^ALSA' "$dir/err" >&2 || true; exit 1; }

# Presses Right, page by page, until page $1 has come (a key pressed while a turn runs does
# nothing).
turn_to() {
    at=$(grep -o '"to":"Scene[0-9]*"' "$dir/events" | tail -1 | tr -dc 0-9)
    for page in $(seq $((at + 1)) "$1"); do
        for _ in $(seq 20); do
            xdotool key --window "$win" Right
            sleep 0.3
            grep -q "\"to\":\"Scene$page\"" "$dir/events" && break
        done
        await "\"to\":\"Scene$page\""
    done
}

# One reading in language $1: the player from the title to page 20, then the check of its log.
read_pages() {
    lang=$1
    echo "{\"_IDIOMA\": $lang}" > "$dir/store.json"
    rm -f "$dir/events"
    SDL_AUDIODRIVER=$driver SDL_DISKAUDIOFILE="$dir/sound.raw" "$player" --size 320x200 --read-along \
        --store "$dir/store.json" --events "$dir/events" 2>"$dir/err" &
    pid=$!
    win=$(timeout 20 xdotool search --sync --pid "$pid" --name Talvorinda | head -1) || fail "no window appeared"
    await '"to":"MenuScene"'
    sleep 0.5
    xdotool mousemove --window "$win" 160 120 click 1
    await '"to":"Scene1"'
    sleep 11.5
    turn_to 9
    sleep 9
    turn_to 20
    sleep 11
    kill -TERM "$pid"
    wait "$pid" || true
    pid=
    python3 - "$dir/events" "$manifest" "$lang" "$driver" <<'PY'
import json, sys
events = [json.loads(line) for line in open(sys.argv[1])]
files = json.load(open(sys.argv[2]))["files"]
lang = "es" if sys.argv[3] == "1" else "en"
device = sys.argv[4] != "none"
# Sound without a device moves in whole samples: a word may be reached a sample early or late.
slack = 1e-4
# A device keeps to the real clock, and the book's clock falls behind it when the player stalls
# for more than the quarter second a frame may move the book; the lit word follows the device
# once the two are a quarter second apart.
ok = True
for page in (1, 9, 20):
    name = f"mfx/{lang}/{page}.mp3"
    plays = [i for i, e in enumerate(events) if e["kind"] == "music.play"]
    mine = [i for i in plays if events[i]["file"] == name]
    if not mine:
        print(f"{name}: never played"); ok = False; continue
    start = mine[-1]
    stop = next((i for i in plays if i > start), len(events))
    t0 = events[start]["time"]
    # The book's time, from the page's start, of every frame that left an event: all frames that
    # changed the picture are presented, so a frame missing here showed what the one before did.
    times = {}
    for e in events[start:stop]:
        times.setdefault(e["frame"], e["time"] - t0)
    presented = {e["frame"] for e in events[start:stop] if e["kind"] == "frame.presented"}
    lits = [e for e in events[start:stop] if e["kind"] == "caption.lit"]
    words = files[name]["words"]
    # Frames that change nothing come at the display's pace at most (a key adds one or two): more
    # is a player spinning on a wait too short for its clock, which lights the word it waits for
    # a frame late on a still page, where no presented frame tells. Meanwhile, whether the book's
    # clock has fallen behind the real one by each frame.
    ran = sorted(times)
    behind = {ran[0]: False}
    for a, b in zip(ran, ran[1:]):
        step = times[b] - times[a]
        if b - a - 1 > 120 * step + 20:
            print(f"{name}: frames {a + 1} to {b - 1} ran in {step * 1000:.1f} ms and changed nothing")
            ok = False
        # A frame cut to a quarter second: the player stalled longer, and the time is lost.
        behind[b] = behind[a] or abs(step - 0.25) < 1e-6
    late, skipped, loose = [], 0, 0
    for begin, end, first, last in words:
        word = f"{name}: the word at {begin} s"
        frame = next((e["frame"] for e in lits if e["first"] == first and e["last"] == last), None)
        give = slack
        if device and behind[max(f for f in ran if f <= (frame or ran[-1]))]:
            give, loose = 0.25 + slack, loose + 1
        # The first frame that ran once the word was spoken; a stall may jump over a short word.
        due = min((f for f in times if times[f] >= begin + give), default=None)
        if frame is None:
            if due is None or times[due] < end - give:
                print(f"{word} was never lit"); ok = False
            else:
                skipped += 1
        elif times[frame] < begin - give:
            print(f"{word} was lit {(begin - times[frame]) * 1000:.1f} ms early"); ok = False
        elif times[frame] >= end + give:
            print(f"{word} was lit {(times[frame] - end) * 1000:.1f} ms after its end"); ok = False
        elif due is not None and due < frame:
            print(f"{word} was not lit in frame {due}, {(times[due] - begin) * 1000:.1f} ms after "
                  f"its start, but in frame {frame}"); ok = False
        elif frame not in presented:
            print(f"{word} was lit in frame {frame}, which was not presented"); ok = False
        else:
            late.append(times[frame] - begin)
    if late:
        stalled = sum(1 for t in late if t > 1 / 60 + slack)
        print(f"{name}: {len(late)} words lit, {min(late) * 1000:.1f} to {max(late) * 1000:.1f} ms "
              f"after their start; the player stalled before {stalled}, and over {skipped}; "
              f"{loose} judged on the device's quarter second")
sys.exit(0 if ok else 1)
PY
}

cd "$dir"
for lang in 0 1; do
    read_pages "$lang" || fail "language $lang: words lit late, early or never"
done
echo ok
