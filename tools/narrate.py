#!/usr/bin/env python3
"""Makes the book's narration from its own captions, so what is read and what is shown agree.

    tools/narrate.py [--runner build/bin/talvorinda-run] [--all] [--jobs N]

The captions come from the library through the runner's `captions` command. Each caption line is
spoken on its own (English: Festival's HTS voice; Spanish: espeak-ng), trimmed, and the lines are
joined with short pauses, so the start of every line is known exactly. Every file is evened out to
one speech loudness and encoded as mono MP3 into assets/mfx/{en,es}/N.mp3; the two language
announcements go to assets/mfx/idiomes/{0,1}.mp3. assets/mfx/manifest.json records, for each file,
the text it speaks, its duration and the start time of each line. Files whose text and voice match
the manifest are kept unless --all is given. The speech tools come from `tools/setup.sh voices`.
"""
import argparse
import array
import concurrent.futures
import json
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile
import wave

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ASSETS = os.path.join(REPO, "assets")
MANIFEST = os.path.join(ASSETS, "mfx", "manifest.json")
DEFAULT_RUNNER = os.path.join(REPO, "build", "bin", "talvorinda-run")

RATE = 22050  # Hz: plenty for speech, and what the MP3s are encoded at
LEAD_IN = 0.05  # s of silence before the first line, so the first sound is not clipped by players
TAIL = 0.15  # s after the last line
PAUSE_SENTENCE = 0.55  # s between lines when a line ends a sentence or a clause
PAUSE_WRAP = 0.3  # s when the sentence runs on into the next line (a caption's wrap)
SPEECH_LEVEL_DB = -19.0  # every file's active speech level is brought to this (dBFS)
SILENCE_DB = "-45d"  # below this a line's ends count as silence and are trimmed

# The closing page is narrated in English only.
ENGLISH_ONLY_PAGES = {28}
ANNOUNCEMENTS = [("mfx/idiomes/0.mp3", "en", "English"), ("mfx/idiomes/1.mp3", "es", "Español")]

# Festival's HTS voice, slowed a little for young listeners ("-r" is the engine's speech rate).
FESTIVAL_RATE = 0.85
FESTIVAL_SETUP = ("(begin (voice_cmu_us_slt_arctic_hts)"
                  " (set! hts_engine_params (append hts_engine_params (list (list \"-r\" %s)))))"
                  % FESTIVAL_RATE)
# espeak-ng: a female variant to match the English reader, slow, with small gaps between words.
ESPEAK_ARGS = ["-v", "es+f3", "-s", "135", "-p", "50", "-g", "4"]

# Words the voices would otherwise read letter by letter or mispronounce: how they are said. The
# manifest keeps the caption's spelling.
SPOKEN_FORMS = {"en": {"Hmm": "Hmmm", "Cock-a-doodle-doo": "Cock a doodle doo"}, "es": {}}

VOICES = {
    "en": "festival cmu_us_slt_arctic_hts rate %s" % FESTIVAL_RATE,
    "es": "espeak-ng " + " ".join(ESPEAK_ARGS),
}
for lang, forms in SPOKEN_FORMS.items():
    VOICES[lang] += "".join(", %s as %s" % word for word in forms.items())
# Part of every file's voice signature: changing how files are made remakes them all.
RENDER = "v1 %d Hz, lead %.2f, tail %.2f, pauses %.2f/%.2f, level %.1f dB, lame -b 48 mono" % (
    RATE, LEAD_IN, TAIL, PAUSE_SENTENCE, PAUSE_WRAP, SPEECH_LEVEL_DB)


# -R: sox's dither is seeded, so remaking an unchanged file gives the same bytes (no churn in git).
SOX = ["sox", "-R"]


class NarrationError(Exception):
    pass


def run(cmd, **kw):
    """Runs a tool (never through a shell: caption text is data, not command line)."""
    r = subprocess.run(cmd, capture_output=True, **kw)
    if r.returncode != 0:
        err = r.stderr.decode("utf-8", "replace").strip() if isinstance(r.stderr, bytes) else r.stderr
        raise NarrationError("%s failed (%d): %s" % (cmd[0], r.returncode, err[-400:]))
    return r


def read_captions(runner):
    if not os.access(runner, os.X_OK):
        raise NarrationError("no runner at %s (build it: ninja -C build talvorinda-run, or pass --runner)"
                             % runner)
    out = run([runner, "-e", "captions"], timeout=120).stdout.decode("utf-8")
    try:
        captions = json.loads(out)
    except ValueError as e:
        raise NarrationError("the runner's captions are not JSON (%s)" % e) from None
    if not isinstance(captions, dict):
        raise NarrationError("the runner's captions are not a JSON object")
    pages = {}
    for key, texts in captions.items():
        # Page numbers become file names: accept plain decimal numbers only.
        if not re.fullmatch(r"[1-9][0-9]{0,2}", key):
            raise NarrationError("unexpected page key %r in the runner's captions" % key)
        if not (isinstance(texts, dict) and isinstance(texts.get("en"), str) and isinstance(texts.get("es"), str)):
            raise NarrationError("page %s: captions need 'en' and 'es' strings" % key)
        pages[int(key)] = texts
    return pages


def narration_targets(pages):
    """(book path, language, text) for every file the book plays."""
    targets = []
    for lang in ("en", "es"):
        for page in sorted(pages):
            if lang == "es" and page in ENGLISH_ONLY_PAGES:
                continue
            targets.append(("mfx/%s/%d.mp3" % (lang, page), lang, pages[page][lang]))
    return targets + ANNOUNCEMENTS


def speech_lines(text):
    """The caption's lines as they are read: leading and trailing blanks are not spoken."""
    return [line.strip() for line in text.split("\n")]


def pause_after(line):
    # A line that stops mid-sentence is only the caption's wrap: a shorter breath keeps it one phrase.
    return PAUSE_SENTENCE if re.search(r"[.!?,:;…\"»)—-]$", line) else PAUSE_WRAP


def spoken_form(lang, line):
    for word, said in SPOKEN_FORMS[lang].items():
        line = re.sub(r"\b%s\b" % re.escape(word), said, line)
    return line


def synthesize(lang, line, wav, work):
    text_file = os.path.join(work, os.path.basename(wav) + ".txt")
    with open(text_file, "w", encoding="utf-8") as f:
        f.write(spoken_form(lang, line) + "\n")
    try:
        if lang == "en":
            run(["text2wave", "-eval", FESTIVAL_SETUP, text_file, "-o", wav], timeout=300)
        else:
            run(["espeak-ng", *ESPEAK_ARGS, "-f", text_file, "-w", wav], timeout=300)
    except NarrationError as e:
        # The usual cause is a voice that is not installed, which the tools report only obliquely.
        raise NarrationError("%s (are the voices installed? tools/setup.sh voices)" % e) from None


def samples(wav):
    return int(run(["soxi", "-s", wav], text=True).stdout.strip())


def speech_level(wav):
    """Active speech level in dBFS: the RMS of the 20 ms frames within 35 dB of the loudest one.

    The pauses between words and lines are left out, so a page with more pauses is not made louder
    than a page without (which a whole-file RMS or a peak normalisation would do)."""
    with wave.open(wav, "rb") as w:
        if w.getsampwidth() != 2 or w.getnchannels() != 1:
            raise NarrationError("%s: expected 16-bit mono" % wav)
        pcm = array.array("h", w.readframes(w.getnframes()))
        rate = w.getframerate()
    if sys.byteorder != "little":
        pcm.byteswap()
    size = rate // 50
    frames = [sum(x * x for x in pcm[i:i + size]) / size for i in range(0, len(pcm) - size + 1, size)]
    loudest = max(frames, default=0)
    active = [f for f in frames if f >= loudest * 10 ** (-35 / 10)]
    if loudest <= 0:
        raise NarrationError("%s is silent" % wav)
    return 10 * math.log10(sum(active) / len(active) / 32768 ** 2)


def silence(seconds, wav):
    run([*SOX, "-n", "-r", str(RATE), "-c", "1", "-b", "16", wav, "trim", "0", "%.4f" % seconds])


def render(book_path, lang, text, work):
    """Speaks `text` line by line into work/, returns (mp3 file, duration s, line start times)."""
    stem = os.path.join(work, book_path.replace("/", "_")[:-4])
    pieces = []
    speech = []
    starts = []
    position = 0  # samples
    lines = speech_lines(text)

    def add(wav):
        nonlocal position
        pieces.append(wav)
        position += samples(wav)

    lead = stem + "_lead.wav"
    silence(LEAD_IN, lead)
    add(lead)
    for i, line in enumerate(lines):
        starts.append(round(position / RATE, 3))
        if not line:
            continue  # an empty line is shown but has nothing to read
        raw = "%s_%d_raw.wav" % (stem, i)
        synthesize(lang, line, raw, work)
        trimmed = "%s_%d.wav" % (stem, i)
        # Mono at the book's rate; silence cut from both ends (reverse, cut the start, reverse back).
        run([*SOX, raw, "-b", "16", trimmed, "remix", "-", "rate", "-v", str(RATE),
             "silence", "1", "0.01", SILENCE_DB, "reverse", "silence", "1", "0.01", SILENCE_DB, "reverse"])
        if samples(trimmed) < RATE // 10:
            raise NarrationError("%s: line %d (%r) came out silent" % (book_path, i + 1, line))
        add(trimmed)
        speech.append(trimmed)
        if any(rest for rest in lines[i + 1:]):
            gap = "%s_%d_gap.wav" % (stem, i)
            silence(pause_after(line), gap)
            add(gap)
    if not speech:
        raise NarrationError("%s: nothing to read in %r" % (book_path, text))
    tail = stem + "_tail.wav"
    silence(TAIL, tail)
    add(tail)

    speech_only = stem + "_speech.wav"
    if len(speech) > 1:
        run([*SOX, *speech, speech_only])
    else:
        shutil.copyfile(speech[0], speech_only)
    gain_db = SPEECH_LEVEL_DB - speech_level(speech_only)
    joined = stem + ".wav"
    # -l: a limiter stops the rare peak from clipping after the gain.
    run([*SOX, *pieces, joined, "gain", "-l", "%.2f" % gain_db])
    mp3 = stem + ".mp3"
    run(["lame", "--quiet", "-m", "m", "-b", "48", "--resample", "22.05", joined, mp3])
    add_length_header(mp3)
    return mp3, round(samples(joined) / RATE, 3), starts


# MPEG audio layer III: kbit/s by bitrate index, Hz by sample-rate index, per version (header bits).
MP3_BITRATES = {3: [0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320],
                2: [0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160]}
MP3_RATES = {3: [44100, 48000, 32000], 2: [22050, 24000, 16000], 0: [11025, 12000, 8000]}


def mp3_frame_length(header):
    """Bytes of the layer III frame starting with this 4-byte header, or None if it is no such frame."""
    if header[0] != 0xFF or header[1] & 0xE0 != 0xE0 or (header[1] >> 1) & 3 != 1:
        return None
    version, bitrate, rate = (header[1] >> 3) & 3, header[2] >> 4, (header[2] >> 2) & 3
    if version == 1 or bitrate in (0, 15) or rate == 3:
        return None
    kbits = MP3_BITRATES[3 if version == 3 else 2][bitrate]
    per_frame = 144 if version == 3 else 72
    return per_frame * kbits * 1000 // MP3_RATES[version][rate] + ((header[2] >> 1) & 1)


def add_length_header(path):
    """Puts an Info frame (frame count and byte count) before the audio of a CBR MP3, so that a
    player can tell a cut-off file from a complete one. lame writes none at our small bitrate: its
    full tag does not fit in a 48 kbit/s frame. The audio frames stay byte for byte as they were;
    a file that already has an Info or Xing frame is left alone."""
    with open(path, "rb") as f:
        data = f.read()
    frames, at = 0, 0
    while at + 4 <= len(data):
        length = mp3_frame_length(data[at:at + 4])
        if length is None or at + length > len(data):
            break
        frames, at = frames + 1, at + length
    first = data[:4]
    if frames == 0 or mp3_frame_length(first) is None:
        raise NarrationError("%s: no MPEG layer III frames to describe" % path)
    mono = first[3] >> 6 == 3
    side_info = (17 if mono else 32) if (first[1] >> 3) & 3 == 3 else (9 if mono else 17)
    if data[4 + side_info:8 + side_info] in (b"Info", b"Xing"):
        return
    # The same stream parameters as the audio, without padding or CRC.
    header = bytes([first[0], first[1] | 1, first[2] & ~2 & 0xFF, first[3]])
    size = mp3_frame_length(header)
    body = b"Info" + (3).to_bytes(4, "big") + frames.to_bytes(4, "big") + (size + len(data)).to_bytes(4, "big")
    tag = header + bytes(side_info) + body
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(tag + bytes(size - len(tag)) + data)
    os.replace(tmp, path)


def load_manifest():
    try:
        with open(MANIFEST, encoding="utf-8") as f:
            return json.load(f).get("files", {})
    except FileNotFoundError:
        return {}


def save_manifest(entries, order):
    files = {path: entries[path] for path in order if path in entries}
    tmp = MANIFEST + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        # One field per line and each list of line times on one line: short, readable diffs.
        items = []
        for path, entry in files.items():
            fields = ",\n".join("   %s: %s" % (json.dumps(k), json.dumps(v, ensure_ascii=False))
                                 for k, v in entry.items())
            items.append("  %s: {\n%s\n  }" % (json.dumps(path), fields))
        f.write('{\n "files": {\n' + ",\n".join(items) + "\n }\n}\n")
    os.replace(tmp, MANIFEST)


def check_tools():
    """The speech tools are installed only for those who make the narration."""
    tools = ("text2wave", "espeak-ng", "sox", "soxi", "lame")
    if all(shutil.which(t) for t in tools):
        return
    subprocess.run([os.path.join(REPO, "tools", "setup.sh"), "voices"], check=False)
    missing = [t for t in tools if not shutil.which(t)]
    if missing:
        raise NarrationError("missing %s: tools/setup.sh voices could not install them" % ", ".join(missing))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--runner", default=DEFAULT_RUNNER, help="the headless runner (default: %(default)s)")
    parser.add_argument("--all", action="store_true", help="remake every file, not only changed ones")
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    args = parser.parse_args()

    try:
        check_tools()
        targets = narration_targets(read_captions(args.runner))
    except NarrationError as e:
        print("narrate: %s" % e, file=sys.stderr)
        return 1
    order = [path for path, _, _ in targets]
    entries = {p: e for p, e in load_manifest().items() if p in order}  # drops files the book no longer plays

    def up_to_date(path, lang, text):
        e = entries.get(path)
        return (e is not None and e.get("text") == text and e.get("voice") == VOICES[lang] + "; " + RENDER
                and os.path.isfile(os.path.join(ASSETS, path)))

    todo = [t for t in targets if args.all or not up_to_date(*t)]
    print("narrate: %d of %d files to make" % (len(todo), len(targets)))
    failed = 0
    with tempfile.TemporaryDirectory(prefix="narrate-") as work, \
            concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        jobs = {pool.submit(render, path, lang, text, work): (path, lang, text) for path, lang, text in todo}
        for job in concurrent.futures.as_completed(jobs):
            path, lang, text = jobs[job]
            try:
                mp3, duration, starts = job.result()
            except NarrationError as e:
                print("narrate: %s" % e, file=sys.stderr)
                failed += 1
                continue
            destination = os.path.join(ASSETS, path)
            os.makedirs(os.path.dirname(destination), exist_ok=True)
            # Copy next to the destination first, so a file is never seen half written.
            shutil.copyfile(mp3, destination + ".tmp")
            os.replace(destination + ".tmp", destination)
            entries[path] = {"text": text, "voice": VOICES[lang] + "; " + RENDER,
                             "duration": duration, "lines": starts}
            # Saved after every file: an interrupted run keeps what it finished.
            save_manifest(entries, order)
            print("  %-20s %6.2f s  %s" % (path, duration, " ".join("%.2f" % s for s in starts)))
    save_manifest(entries, order)
    if failed:
        print("narrate: %d files failed" % failed, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
