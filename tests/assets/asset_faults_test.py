#!/usr/bin/env python3
"""Every picture, sound and the font, broken as a bad copy or a failing device breaks them, through
the runner: missing, cut in half, only 10 bytes, random bytes, a file of another kind, and for
pictures a PNG header with an absurd size. Each broken file goes into a copy of the assets, and the
runner opens every screen that uses it and renders a shot. Each case must end without a crash or a
sanitizer report, every screen must still build, and the file must be named in exactly one log
line, with a reason a person understands, and in one asset.missing or asset.corrupt event.

    asset_faults_test.py --runner talvorinda-run --assets DIR [--all] [--seed N] [--jobs N] [--only TEXT]

Without --all, random bytes are tried on a seeded sample of the files (the other faults on all of
them) and a picture used on many screens is shown on three of them; --all runs the whole table.
"""
import argparse
import concurrent.futures
import json
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

LAST_SCREEN = 28
FLAG_TAPS = {"mfx/idiomes/0.mp3": (426, 755), "mfx/idiomes/1.mp3": (560, 755)}  # at 1280x800
PICTURE_WAIT = 0.5  # s on each screen before its shot
SOUND_WAIT = 11.5  # s: longer than any narration, so that a cut one reaches its end
RANDOM_SAMPLE = 12  # files with random bytes without --all
SCREENS_SAMPLE = 3  # screens per picture without --all
UNCLEAR = ("Read Error", "I am done with this track", "Message:")


def run_runner(runner, assets, store, script, events=True):
    args = [runner, "--assets", assets, "--store", store, "-e", script]
    if events:
        args[1:1] = ["--events", "-"]
    env = dict(os.environ, ASAN_OPTIONS="detect_leaks=0", UBSAN_OPTIONS="print_stacktrace=1")
    return subprocess.run(args, capture_output=True, timeout=300, env=env)


def store_in(folder, language):
    path = os.path.join(folder, "store-%d.json" % language)
    with open(path, "w") as f:
        json.dump({"_IDIOMA": language}, f)
    return path


def nodes(node, shown=True):
    """Every node, with whether it is drawn (it and all its parents visible and not transparent)."""
    shown = shown and node.get("visible", True) and node.get("opacity", 255) > 0
    yield node, shown
    for child in node["children"]:
        yield from nodes(child, shown)


def uses(runner, assets, work):
    """{asset path: [(language, screen), ...]} for every file some screen shows or plays, and the
    pictures drawn throughout a screen (a picture's pixels are read only when it is drawn)."""
    found, drawn = {}, {}
    for language in (0, 1):
        for screen in range(LAST_SCREEN + 1):
            dumps = [os.path.join(work, "use-%d-%d.json" % (i, screen)) for i in range(2)]
            taps = "".join("; tap %d %d; wait 0.5" % xy for xy in FLAG_TAPS.values()) if screen == 0 else ""
            r = run_runner(runner, assets, store_in(work, language),
                           "open %d; wait 0.2; dump %s; wait %s; dump %s%s" % (screen, dumps[0], SOUND_WAIT, dumps[1], taps))
            if r.returncode != 0:
                raise SystemExit("screen %d does not run with intact assets: %s" % (screen, r.stderr.decode()[-2000:]))
            files, shown = set(), []
            for dump in dumps:
                with open(dump) as f:
                    seen = set()
                    for n, visible in nodes(json.load(f)["root"]):
                        files.update(n[k] for k in ("picture", "pressedPicture", "font") if n.get(k))
                        if visible and n.get("picture"):
                            seen.add(n["picture"])
                    shown.append(seen)
            drawn[(language, screen)] = shown[0] & shown[1]
            for line in r.stdout.decode().splitlines():
                event = json.loads(line)
                if event["kind"] in ("music.play", "effect.play"):
                    files.add(event["file"])
            for path in files:
                if os.path.isfile(os.path.join(assets, path)):
                    found.setdefault(path, []).append((language, screen))
    return found, drawn


def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def absurd_png():
    """A valid signature and header claiming a picture of a million by a million pixels."""
    header = struct.pack(">IIBBBBB", 1_000_000, 1_000_000, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", header) + png_chunk(b"IDAT", zlib.compress(b"\0" * 64))
            + png_chunk(b"IEND", b""))


def broken(kind, original, other_kind, rng):
    """The bytes of a broken copy, or None for a missing file."""
    if kind == "missing":
        return None
    if kind == "half":
        return original[:len(original) // 2]
    if kind == "ten bytes":
        return original[:10]
    if kind == "random bytes":
        return bytes(rng.getrandbits(8) for _ in range(len(original)))
    if kind == "wrong kind":
        return other_kind
    if kind == "absurd size":
        return absurd_png()
    raise ValueError(kind)


def cases(found, assets, take_all, rng):
    pictures = sorted(p for p in found if p.endswith(".png"))
    sounds = sorted(p for p in found if p.endswith(".mp3"))
    fonts = sorted(p for p in found if p.endswith(".ttf"))
    every = pictures + sounds + fonts
    randomised = set(every if take_all else rng.sample(every, min(RANDOM_SAMPLE, len(every))))
    # A file of another kind: a sound where a picture belongs, a picture where a sound or the font does.
    with open(os.path.join(assets, sounds[0]), "rb") as f:
        a_sound = f.read()
    with open(os.path.join(assets, pictures[0]), "rb") as f:
        a_picture = f.read()
    for path in every:
        kinds = ["missing", "half", "ten bytes", "wrong kind"]
        if path in randomised:
            kinds.append("random bytes")
        if path in pictures:
            kinds.append("absurd size")
        for kind in kinds:
            yield path, kind, a_sound if path in pictures else a_picture


def script_for(path, places, take_all):
    """Opens every screen that uses the file (in the first language that uses it), with a shot each."""
    language = places[0][0]
    screens = sorted({s for lang, s in places if lang == language})
    if not take_all and path.endswith(".png"):
        screens = screens[:SCREENS_SAMPLE]
    wait = SOUND_WAIT if path.endswith(".mp3") else PICTURE_WAIT
    steps = []
    for screen in screens:
        steps.append("open %d; wait %s" % (screen, wait))
        if screen == 0 and path in FLAG_TAPS:
            steps.append("tap %d %d; wait 1" % FLAG_TAPS[path])
        steps.append('shot "SHOTS/%02d.png"' % screen)
    return language, screens, "; ".join(steps)


def check_case(runner, pristine, work, path, kind, other_kind, places, drawn, take_all, seed):
    """Runs one case in a private copy of the assets; returns a list of problems."""
    case_dir = tempfile.mkdtemp(dir=work)
    assets = os.path.join(case_dir, "assets")
    # Links to every file but the broken one: copying the whole tree per case would be slow.
    for root, _, files in os.walk(pristine):
        rel = os.path.relpath(root, pristine)
        os.makedirs(os.path.join(assets, rel), exist_ok=True)
        for name in files:
            os.symlink(os.path.join(root, name), os.path.join(assets, rel, name))
    target = os.path.join(assets, path)
    with open(target, "rb") as f:
        original = f.read()
    os.remove(target)
    data = broken(kind, original, other_kind, random.Random("%s %s %d" % (path, kind, seed)))
    if data is not None:
        with open(target, "wb") as f:
            f.write(data)
    shots = os.path.join(case_dir, "shots")
    os.makedirs(shots)
    language, screens, script = script_for(path, places, take_all)
    r = run_runner(runner, assets, store_in(case_dir, language), script.replace("SHOTS", shots))
    err = r.stderr.decode("utf-8", "replace")
    name = "%s, %s" % (path, kind)
    problems = []
    if r.returncode != 0 or "Sanitizer" in err or "runtime error" in err:
        problems.append("%s: exit %d\n%s" % (name, r.returncode, err[-3000:]))
        shutil.rmtree(case_dir, ignore_errors=True)
        return problems
    for screen in screens:
        if not os.path.isfile(os.path.join(shots, "%02d.png" % screen)):
            problems.append("%s: no shot of screen %d" % (name, screen))
    lines = [line for line in err.splitlines() if path in line]
    events = [e for e in map(json.loads, r.stdout.decode().splitlines())
              if e["kind"] in ("asset.missing", "asset.corrupt") and e["path"] == path]
    # Random bytes may happen to hold MPEG frames that decode (as noise): then nothing is wrong to
    # report. Anything else must be named once.
    # A picture cut in half keeps a readable header, so it fails only when its pixels are read: on
    # a screen that never draws it, nothing is needed and nothing is reported.
    quiet_allowed = ((kind == "random bytes" and path.endswith(".mp3")) or
                     (kind == "half" and path.endswith(".png") and
                      not any(path in drawn[(language, screen)] for screen in screens)))
    if len(lines) != 1 and not (quiet_allowed and not lines):
        problems.append("%s: %d log lines name the file, not 1: %s" % (name, len(lines), lines))
    if len(events) != len(lines):
        problems.append("%s: %d asset events for %d log lines" % (name, len(events), len(lines)))
    expected_kind = "asset.missing" if kind == "missing" else "asset.corrupt"
    if any(e["kind"] != expected_kind for e in events):
        problems.append("%s: %s, not %s" % (name, [e["kind"] for e in events], expected_kind))
    for line in lines:
        if any(words in line for words in UNCLEAR):
            problems.append("%s: the reason says nothing to a person: %s" % (name, line))
    shutil.rmtree(case_dir, ignore_errors=True)
    return problems


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runner", required=True)
    parser.add_argument("--assets", required=True)
    parser.add_argument("--all", action="store_true", help="random bytes for every file, every screen")
    parser.add_argument("--seed", type=int, default=None)
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    parser.add_argument("--only", default="", help="only the files whose path holds this text")
    args = parser.parse_args()
    seed = args.seed if args.seed is not None else random.SystemRandom().randrange(1 << 30)
    print("seed %d (--seed %d repeats this run)" % (seed, seed), flush=True)
    rng = random.Random(seed)
    with tempfile.TemporaryDirectory(prefix="asset-faults-") as work:
        found, drawn = uses(args.runner, os.path.abspath(args.assets), work)
        table = [c for c in cases(found, args.assets, args.all, rng) if args.only in c[0]]
        print("%d files in use, %d cases" % (len(found), len(table)), flush=True)
        problems = []
        with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
            jobs = [pool.submit(check_case, args.runner, os.path.abspath(args.assets), work, path, kind, other,
                                found[path], drawn, args.all, seed) for path, kind, other in table]
            for job in concurrent.futures.as_completed(jobs):
                for problem in job.result():
                    problems.append(problem)
                    print("FAIL", problem, flush=True)
    print("%d cases, %d problems" % (len(table), len(problems)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
