#!/bin/sh
# Read-along on time in the window player under a virtual X display, with the sound device SDL's
# driver $2 gives (disk: a device that pulls and writes a file; none: no device at all). In each
# language pages 1, 9 and 20 are read to their end: every word of their captions is lit, and first
# shown in a frame whose book time is at most 17 ms after the word's start in the narration
# manifest, counted from the page's music.play. Times are the event log's, on the book's clock.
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
    python3 - "$dir/events" "$manifest" "$lang" <<'PY'
import json, sys
events = [json.loads(line) for line in open(sys.argv[1])]
files = json.load(open(sys.argv[2]))["files"]
lang = "es" if sys.argv[3] == "1" else "en"
ok = True
for page in (1, 9, 20):
    name = f"mfx/{lang}/{page}.mp3"
    plays = [i for i, e in enumerate(events) if e["kind"] == "music.play"]
    mine = [i for i in plays if events[i]["file"] == name]
    if not mine:
        print(f"{name}: never played"); ok = False; continue
    start = mine[-1]
    end = next((i for i in plays if i > start), len(events))
    t0 = events[start]["time"]
    lits = [e for e in events[start:end] if e["kind"] == "caption.lit"]
    late = []
    for begin, _, first, last in files[name]["words"]:
        shown = next((e["time"] for e in lits if e["first"] == first and e["last"] == last), None)
        if shown is None:
            print(f"{name}: the word at {begin} s was never lit"); ok = False; continue
        late.append(shown - t0 - begin)
    if late:
        print(f"{name}: {len(late)} words lit, {min(late) * 1000:.1f} to {max(late) * 1000:.1f} ms after their start")
        # Sound without a device moves in whole samples: a word may come a sample early.
        if min(late) < -1e-4 or max(late) > 0.017 + 1e-6: ok = False
sys.exit(0 if ok else 1)
PY
}

cd "$dir"
for lang in 0 1; do
    # A frame is late only when the machine stalls the player for a whole frame: one stalled
    # reading is read again; late words in both readings fail.
    read_pages "$lang" || { echo "read again after late words"; read_pages "$lang"; } ||
        fail "language $lang: words lit late or never"
done
echo ok
