#!/usr/bin/env python3
"""The committed narration against the library's captions: every file the book plays is there,
decodes with the engine's own MP3 code, speaks the caption shown today (the manifest's text), lasts
about as long as its text takes to read, and has the duration and line times the manifest gives.
A damaged copy of the files shows that each of these faults is caught and named.

    narration_test.py --runner talvorinda-run --probe mp3_probe --assets DIR
"""
import argparse
import json
import os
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
    found = []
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
        changed = json.loads(json.dumps(captions))
        changed["4"]["en"] += "\nA new line."
        expected = {"mfx/en/2.mp3": "missing", "mfx/en/3.mp3": "does not decode",
                    "mfx/es/1.mp3": "characters", "mfx/en/28.mp3": "characters",
                    "mfx/en/4.mp3": "caption changed"}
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
