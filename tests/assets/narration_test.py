#!/usr/bin/env python3
"""The committed narration against the library's captions: every file the book plays is there,
decodes with the engine's own MP3 code, speaks the caption shown today (the manifest's text), lasts
about as long as its text takes to read, and has the duration and line times the manifest gives.
Its word times cover the caption's words in order, inside the file, without overlaps, and each
caption line's first word starts where the decoded sound's speech does.
A damaged copy of the files shows that each of these faults is caught and named.

    narration_test.py --runner talvorinda-run --probe mp3_probe --assets DIR
"""
import argparse
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

CLOSING_PAGE = 28  # narrated in English only
ANNOUNCEMENTS = {"mfx/idiomes/0.mp3": "English", "mfx/idiomes/1.mp3": "Español"}
SECONDS_PER_CHAR = (0.03, 0.25)
SHORTEST = 0.5  # s: no file the book plays is a mere click
DURATION_TOLERANCE = 0.15  # s between the manifest and the decoded file
REMAKE = "run tools/narrate.py"
# The speech-onset detector: 5 ms frames of the decoded sound; a frame is speech when it is within
# 40 dB of the file's loudest, and an onset is speech after at least 0.1 s of quiet.
LEVEL_FRAME = 0.005
SPEECH_BELOW_PEAK_DB = 40
QUIET_BEFORE_ONSET = 0.1
ONSET_TOLERANCE = 0.03  # s between a line's first word and the speech onset
# Over all lines the word times may sit this far from the onsets on average: a shift of the whole
# narration (the MP3 coder's delay added or dropped, some 25 ms) stands out here.
MEAN_ONSET_TOLERANCE = 0.01


def book_files(captions):
    """{book path: text it must speak} for every narration and announcement the book plays."""
    files = {}
    for key, texts in captions.items():
        page = int(key)
        files["mfx/en/%d.mp3" % page] = texts["en"]
        if page != CLOSING_PAGE:
            files["mfx/es/%d.mp3" % page] = texts["es"]
    files.update(ANNOUNCEMENTS)
    return files


def decoded_durations(probe, assets, paths):
    r = subprocess.run([probe, assets, *paths], capture_output=True, text=True, timeout=120)
    durations = {}
    for line in r.stdout.splitlines():
        path, _, value = line.rpartition(" ")
        durations[path] = None if value == "-" else float(value)
    return durations


def decoded_levels(probe, assets, paths):
    r = subprocess.run([probe, "--levels", assets, *paths], capture_output=True, text=True, timeout=120)
    levels = {}
    for line in r.stdout.splitlines():
        path, *values = line.split(" ")
        levels[path] = None if values == ["-"] else [float(v) for v in values]
    return levels


def caption_words(text):
    """[(firstChar, lastChar)] of the caption's words: blank-separated pieces with a letter or digit."""
    return [(m.start(), m.end() - 1) for m in re.finditer(r"\S+", text) if re.search(r"\w", m.group())]


def speech_onset(levels, after):
    """The first speech frame at or after `after` s that follows enough quiet (the file's start counts)."""
    loud = max(levels) - SPEECH_BELOW_PEAK_DB
    need = round(QUIET_BEFORE_ONSET / LEVEL_FRAME)
    quiet = need if after <= 0 else 0
    for k in range(max(0, int(after / LEVEL_FRAME)), len(levels)):
        if levels[k] < loud:
            quiet += 1
        elif quiet >= need:
            return k * LEVEL_FRAME
        else:
            quiet = 0
    return None


def word_problems(path, text, words, seconds, levels, offsets):
    """What is wrong with a file's word times against its caption and its decoded sound; adds the
    differences between each line's first word and its speech onset to `offsets`."""
    if not isinstance(words, list) or not all(
            isinstance(w, list) and len(w) == 4 and all(isinstance(v, (int, float)) for v in w) for w in words):
        return ["%s: no word times [start, end, firstChar, lastChar]: %s" % (path, REMAKE)]
    if [(w[2], w[3]) for w in words] != caption_words(text):
        return ["%s: word times do not cover the caption's words in order: %s" % (path, REMAKE)]
    found = []
    previous_end = 0
    for start, end, first, _ in words:
        if not 0 <= start < end <= seconds or start < previous_end:
            found.append("%s: word %r at %s-%s s is outside the %.2f s file or overlaps the one before"
                         % (path, text[first:].split()[0], start, end, seconds))
            break
        previous_end = end
    if levels:
        line_end = 0.0
        for number, line_words in enumerate(lines_of(text, words), 1):
            if not line_words:
                continue
            onset = speech_onset(levels, line_end)
            first_start = line_words[0][0]
            if onset is not None:
                offsets.append(onset - first_start)
            if onset is None or abs(onset - first_start) > ONSET_TOLERANCE:
                found.append("%s: line %d's first word at %.3f s, but speech starts at %s s: %s"
                             % (path, number, first_start, onset, REMAKE))
            line_end = line_words[-1][1]
    return found


def lines_of(text, words):
    """The words of each caption line, in order."""
    lines = [[] for _ in text.split("\n")]
    for w in words:
        lines[text.count("\n", 0, w[2])].append(w)
    return lines


def problems(captions, assets, probe):
    """Every fault found, one line each, naming the file."""
    try:
        with open(os.path.join(assets, "mfx", "manifest.json"), encoding="utf-8") as f:
            manifest = json.load(f)["files"]
    except (OSError, ValueError, KeyError) as e:
        return ["manifest unreadable (%s): %s" % (e, REMAKE)]
    files = book_files(captions)
    present = [p for p in files if os.path.isfile(os.path.join(assets, p))]
    decoded = decoded_durations(probe, assets, present)
    levels = decoded_levels(probe, assets, present)
    found = []
    offsets = []
    for path, text in files.items():
        entry = manifest.get(path)
        if entry is None:
            found.append("%s: not in the manifest: %s" % (path, REMAKE))
            continue
        if entry.get("text") != text:
            found.append("%s: caption changed (%r, narrated %r): %s" % (path, text, entry.get("text"), REMAKE))
        if path not in present:
            found.append("%s: missing" % path)
            continue
        seconds = decoded.get(path)
        if seconds is None:
            found.append("%s: does not decode" % path)
            continue
        chars = len(" ".join(text.split()))
        low, high = max(SHORTEST, SECONDS_PER_CHAR[0] * chars), SECONDS_PER_CHAR[1] * chars
        if not low <= seconds <= high:
            found.append("%s: %.2f s for %d characters (expected %.2f to %.2f s)" % (path, seconds, chars, low, high))
        if abs(entry.get("duration", -1) - seconds) > DURATION_TOLERANCE:
            found.append("%s: manifest says %s s, file decodes to %.2f s" % (path, entry.get("duration"), seconds))
        starts = entry.get("lines", [])
        in_order = all(a < b for a, b in zip(starts, starts[1:]))
        if len(starts) != text.count("\n") + 1 or not in_order or not 0 <= starts[0] < seconds - 0.1:
            found.append("%s: line start times %s do not fit %d lines in %.2f s"
                         % (path, starts, text.count("\n") + 1, seconds))
        before = len(found)
        file_offsets = []
        found += word_problems(path, text, entry.get("words"), seconds, levels.get(path), file_offsets)
        if len(found) == before:
            offsets += file_offsets  # the average is taken over the files that are sound otherwise
    if offsets and abs(sum(offsets) / len(offsets)) > MEAN_ONSET_TOLERANCE:
        found.append("all files: speech starts %+.3f s from the lines' first words on average: %s"
                     % (sum(offsets) / len(offsets), REMAKE))
    return found


def damaged_copy_is_caught(captions, assets, probe):
    """Each kind of fault, made on a copy, is reported for its file and nothing else is."""
    with tempfile.TemporaryDirectory() as tmp:
        shutil.copytree(os.path.join(assets, "mfx"), os.path.join(tmp, "mfx"))
        mfx = os.path.join(tmp, "mfx")
        os.remove(os.path.join(mfx, "en", "2.mp3"))
        with open(os.path.join(mfx, "en", "3.mp3"), "wb") as f:
            f.write(b"not an mp3 at all " * 200)
        with open(os.path.join(mfx, "es", "1.mp3"), "r+b") as f:
            f.truncate(os.path.getsize(f.name) // 30)  # decodes, but to a fraction of the text
        shutil.copyfile(os.path.join(mfx, "en", "1.mp3"), os.path.join(mfx, "en", "28.mp3"))  # "The end", 9 s
        manifest_file = os.path.join(mfx, "manifest.json")
        with open(manifest_file, encoding="utf-8") as f:
            manifest = json.load(f)
        files = manifest["files"]
        # Word times of an older take (later by a quarter second), one word lost, one overlap.
        files["mfx/en/5.mp3"]["words"] = [[s + 0.25, e + 0.25, a, b] for s, e, a, b in files["mfx/en/5.mp3"]["words"]]
        del files["mfx/es/2.mp3"]["words"][1]
        files["mfx/es/6.mp3"]["words"][1][0] = files["mfx/es/6.mp3"]["words"][0][1] - 0.1
        with open(manifest_file, "w", encoding="utf-8") as f:
            json.dump(manifest, f)
        changed = json.loads(json.dumps(captions))
        changed["4"]["en"] += "\nA new line."
        changed["7"]["en"] = changed["7"]["en"].replace(" ", "  ", 1)  # same words, moved by one character
        expected = {"mfx/en/2.mp3": "missing", "mfx/en/3.mp3": "does not decode",
                    "mfx/es/1.mp3": "characters", "mfx/en/28.mp3": "characters",
                    "mfx/en/4.mp3": "caption changed", "mfx/en/5.mp3": "speech starts",
                    "mfx/es/2.mp3": "do not cover", "mfx/es/6.mp3": "overlaps",
                    "mfx/en/7.mp3": "do not cover"}
        found = problems(changed, tmp, probe)
        failures = []
        for path, what in expected.items():
            if not any(p.startswith(path + ":") and what in p for p in found):
                failures.append("damaged copy: %s not reported as %r" % (path, what))
        strays = [p for p in found if p.split(":")[0] not in expected]
        failures += ["damaged copy: unexpected report: " + p for p in strays]
        return failures


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runner", required=True)
    parser.add_argument("--probe", required=True)
    parser.add_argument("--assets", required=True)
    args = parser.parse_args()
    r = subprocess.run([args.runner, "-e", "captions"], capture_output=True, text=True, timeout=120)
    if r.returncode != 0:
        print("FAIL runner captions: %s" % r.stderr[-400:])
        return 1
    captions = json.loads(r.stdout)
    failures = problems(captions, args.assets, args.probe)
    if not failures:
        # Only meaningful on sound files: each damage must stand out from a clean set.
        failures = damaged_copy_is_caught(captions, args.assets, args.probe)
    for f in failures:
        print("FAIL", f)
    print("%d narration files checked, %d problems" % (len(book_files(captions)), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
