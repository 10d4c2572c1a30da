#!/usr/bin/env python3
"""The book on two processors: runs the same scripts on the x86-64 runner and on the arm64 runner
(under qemu) and compares what they show.

Each size and language runs once per build, on a store of its own: every chosen screen is opened and
dumped at a few moments, then page 7 is turned and dumped mid-curl; a few of those moments are also
shot. Dumps must agree exactly, except positions, sizes and opacities, which may differ by 1e-4
relative (by 1e-4 absolute below 1: a point or an opacity step is far larger). Event logs must be
identical. Shots may differ by at most 1 of 255 on average over every channel of every pixel (the
software rasteriser's own rounding differs between the processors).

It only compares: building both runners is tools/arm64-check.sh's job."""
import argparse
import json
import os
import shlex
import struct
import subprocess
import sys
import zlib
from concurrent.futures import ThreadPoolExecutor

SIZES = ["1280x800", "1024x768"]  # 1024x768: 0.8 across, 0.96 down: no whole scale
LANGUAGES = {"en": 0, "es": 1}
MOMENTS = [0.5, 2.0, 6.0]  # seconds after a screen opens: entrances, mid-animation, settled
SHOTS = {0: 1, 7: 1, 27: 1}  # screen: index of the moment that is also shot (page 27 mid-fireworks)
SHOT_RUNS = {("1280x800", "en"), ("1024x768", "es")}
TURN_AFTER = 0.5  # seconds after tapping page 7's next arrow: the page curl is under way
NEAR_KEYS = {"position", "anchor", "scale", "contentSize", "bbox", "worldBox", "opacity", "fontSize"}
RELATIVE = 1e-4
MEAN_PIXEL_LIMIT = 1.0


def parse_args():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--native", required=True, help="the x86-64 talvorinda-run")
    p.add_argument("--arm64", required=True, help="the arm64 talvorinda-run")
    p.add_argument("--emulator", default="qemu-aarch64 -L /", help="how to run an arm64 program")
    p.add_argument("--out", required=True, help="a folder for the runs' files")
    p.add_argument("--screens", default="0-28", help="screens to visit, such as 0-28 or 0,7,27")
    p.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    return p.parse_args()


def parse_screens(text):
    screens = []
    for part in text.split(","):
        first, _, last = part.partition("-")
        screens.extend(range(int(first), int(last or first) + 1))
    if not screens or any(not 0 <= s <= 28 for s in screens):
        sys.exit("compare_builds: screens must lie in 0-28, not '%s'" % text)
    return sorted(set(screens))


def run_runner(command, size, store, events, script, log):
    """None when the script ran to its end, otherwise what went wrong."""
    with open(log, "w") as err:
        try:
            r = subprocess.run(command + ["--size", size, "--store", store, "--events", events, "-e", script],
                               stdout=subprocess.DEVNULL, stderr=err, timeout=1800)
        except subprocess.TimeoutExpired:
            return "did not finish in 30 minutes (see %s)" % log
    return None if r.returncode == 0 else "the runner exited %d (see %s)" % (r.returncode, log)


def processor(path):
    """The ELF machine of a program: which build is which must never be a guess."""
    with open(path, "rb") as f:
        header = f.read(20)
    if header[:4] != b"\x7fELF":
        return "not a program"
    return {62: "x86-64", 183: "arm64"}.get(struct.unpack("<H", header[18:20])[0], "another processor")


def arrow_centre(native, size, folder):
    """Where page 7's next arrow is at this size, from the x86-64 build (both builds get the same tap)."""
    store, dump = os.path.join(folder, "probe-store.json"), os.path.join(folder, "probe.json")
    with open(store, "w") as f:
        f.write("{}\n")
    failed = run_runner([native], size, store, os.devnull, "open 7; wait 1; dump %s" % dump,
                        os.path.join(folder, "probe.log"))
    if failed:
        sys.exit("compare_builds: finding page 7's arrow at %s: %s" % (size, failed))
    found = [n for n in walk(json.load(open(dump))["root"]) if n["name"] == "nextArrow"]
    if not found:
        sys.exit("compare_builds: page 7 has no nextArrow at %s" % size)
    x, y, w, h = found[0]["worldBox"]
    return round(x + w / 2), round(y + h / 2)


def script_for(folder, screens, with_shots, arrow):
    lines = []
    for screen in screens:
        lines.append("open %d" % screen)
        at = 0.0
        for i, moment in enumerate(MOMENTS):
            lines.append("wait %g" % (moment - at))
            at = moment
            lines.append("dump %s" % os.path.join(folder, "%02d-%d.json" % (screen, i)))
            if with_shots and SHOTS.get(screen) == i:
                lines.append("shot %s" % os.path.join(folder, "%02d.png" % screen))
    lines += ["open 7", "wait 1", "tap %d %d" % arrow, "wait %g" % TURN_AFTER,
              "dump %s" % os.path.join(folder, "turn.json")]
    if with_shots:
        lines.append("shot %s" % os.path.join(folder, "turn.png"))
    return "; ".join(lines)


def walk(node):
    yield node
    for child in node.get("children", []):
        yield from walk(child)


def near(a, b):
    return abs(a - b) <= RELATIVE * max(abs(a), abs(b), 1.0)


def differences(a, b, where, key=None):
    """Every place where two dumps disagree beyond what is allowed, as readable lines."""
    if isinstance(a, dict) and isinstance(b, dict):
        if a.keys() != b.keys():
            return ["%s: keys %s against %s" % (where, sorted(a), sorted(b))]
        out = []
        for k in sorted(a):
            if k == "children" and isinstance(a[k], list) and isinstance(b[k], list) and len(a[k]) == len(b[k]):
                for i, (x, y) in enumerate(zip(a[k], b[k])):
                    name = (x.get("name") or x.get("type") or str(i)) if isinstance(x, dict) else str(i)
                    out += differences(x, y, "%s/%s" % (where, name))
            else:
                out += differences(a[k], b[k], "%s.%s" % (where, k), k)
        return out
    if isinstance(a, list) and isinstance(b, list):
        if len(a) != len(b):
            return ["%s: %d items against %d" % (where, len(a), len(b))]
        out = []
        for i, (x, y) in enumerate(zip(a, b)):
            out += differences(x, y, "%s[%d]" % (where, i), key)
        return out
    numbers = (int, float)
    if key in NEAR_KEYS and isinstance(a, numbers) and isinstance(b, numbers) \
            and not isinstance(a, bool) and not isinstance(b, bool):
        return [] if near(a, b) else ["%s: %r against %r" % (where, a, b)]
    if type(a) is not type(b) or a != b:
        return ["%s: %r against %r" % (where, a, b)]
    return []


def read_png(path):
    """8-bit RGB or RGBA, not interlaced: what the runner writes. Returns (width, height, bytes)."""
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("%s is not a PNG" % path)
    pos, chunks, header = 8, [], None
    while pos + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            chunks.append(body)
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace:
        raise ValueError("%s: depth %d, colour type %d, interlace %d not read here" % (path, depth, colour, interlace))
    bpp = 3 if colour == 2 else 4
    raw, stride = zlib.decompress(b"".join(chunks)), width * bpp
    pixels, prior = bytearray(height * stride), bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        if kind == 1:
            for i in range(bpp, stride):
                line[i] = (line[i] + line[i - bpp]) & 255
        elif kind == 2:
            line = bytearray((x + u) & 255 for x, u in zip(line, prior))
        elif kind == 3:
            for i in range(stride):
                left = line[i - bpp] if i >= bpp else 0
                line[i] = (line[i] + (left + prior[i]) // 2) & 255
        elif kind == 4:
            for i in range(stride):
                a = line[i - bpp] if i >= bpp else 0
                b, c = prior[i], (prior[i - bpp] if i >= bpp else 0)
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        pixels[y * stride:(y + 1) * stride] = line
        prior = line
    return width, height, bytes(pixels)


def mean_difference(path_a, path_b):
    wa, ha, a = read_png(path_a)
    wb, hb, b = read_png(path_b)
    if (wa, ha, len(a)) != (wb, hb, len(b)):
        return None
    return sum(abs(x - y) for x, y in zip(a, b)) / len(a)


def main():
    args = parse_args()
    screens = parse_screens(args.screens)
    emulator = shlex.split(args.emulator)
    builds = {"x86-64": [args.native], "arm64": emulator + [args.arm64]}
    for build, path in (("x86-64", args.native), ("arm64", args.arm64)):
        if processor(path) != build:
            sys.exit("compare_builds: %s is %s, not %s" % (path, processor(path), build))
    runs = [(size, lang) for size in SIZES for lang in LANGUAGES]

    os.makedirs(args.out, exist_ok=True)
    arrows = {size: arrow_centre(args.native, size, args.out) for size in SIZES}
    jobs, labels = [], []
    for build, command in builds.items():
        for size, lang in runs:
            labels.append((build, size, lang))
            folder = os.path.join(args.out, build, size, lang)
            os.makedirs(folder, exist_ok=True)
            store = os.path.join(folder, "store.json")
            with open(store, "w") as f:
                f.write('{"_IDIOMA": %d}\n' % LANGUAGES[lang])
            script = script_for(folder, screens, (size, lang) in SHOT_RUNS, arrows[size])
            jobs.append((command, size, store, os.path.join(folder, "events.jsonl"), script,
                         os.path.join(folder, "runner.log")))
    with ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        outcomes = list(pool.map(lambda job: run_runner(*job), jobs))

    # A run that stopped early (an arm64 crash is the likeliest) is a difference in itself.
    problems, identical, dumps, logs = [], 0, 0, 0
    broken = set()
    for (build, size, lang), failed in zip(labels, outcomes):
        if failed:
            problems.append("%s %s %s: %s" % (build, size, lang, failed))
            broken.add((size, lang))
    for size, lang in runs:
        if (size, lang) in broken:
            continue
        x86, arm = (os.path.join(args.out, b, size, lang) for b in builds)
        names = ["%02d-%d.json" % (s, i) for s in screens for i in range(len(MOMENTS))] + ["turn.json"]
        for name in names:
            dumps += 1
            paths = [os.path.join(x86, name), os.path.join(arm, name)]
            if not all(os.path.isfile(p) for p in paths):
                problems.append("%s %s %s: not written by %s" % (size, lang, name, " and ".join(
                    b for b, p in zip(builds, paths) if not os.path.isfile(p))))
                continue
            text_x86, text_arm = open(paths[0]).read(), open(paths[1]).read()
            if text_x86 == text_arm:
                identical += 1
                continue
            found = differences(json.loads(text_x86), json.loads(text_arm), "")
            if found:
                problems.append("%s %s %s: %s%s" % (size, lang, name, "; ".join(found[:3]),
                                                    " (and %d more)" % (len(found) - 3) if len(found) > 3 else ""))
        logs += 1
        events_x86 = open(os.path.join(x86, "events.jsonl")).read().splitlines()
        events_arm = open(os.path.join(arm, "events.jsonl")).read().splitlines()
        if events_x86 != events_arm:
            at = next((i for i, (p, q) in enumerate(zip(events_x86, events_arm)) if p != q),
                      min(len(events_x86), len(events_arm)))
            problems.append("%s %s events differ at line %d: %s against %s" % (
                size, lang, at + 1, events_x86[at] if at < len(events_x86) else "(end)",
                events_arm[at] if at < len(events_arm) else "(end)"))

    shots, worst = 0, 0.0
    for size, lang in sorted(SHOT_RUNS - broken):
        x86, arm = (os.path.join(args.out, b, size, lang) for b in builds)
        names = ["%02d.png" % s for s in sorted(SHOTS) if s in screens] + ["turn.png"]
        for name in names:
            shots += 1
            paths = [os.path.join(x86, name), os.path.join(arm, name)]
            if not all(os.path.isfile(p) for p in paths):
                problems.append("%s %s %s: no shot" % (size, lang, name))
                continue
            mean = mean_difference(*paths)
            if mean is None:
                problems.append("%s %s %s: the shots differ in size" % (size, lang, name))
                continue
            worst = max(worst, mean)
            if mean > MEAN_PIXEL_LIMIT:
                problems.append("%s %s %s: mean difference %.3f of 255 (at most %g)" % (
                    size, lang, name, mean, MEAN_PIXEL_LIMIT))

    for problem in problems[:20]:
        print("DIFFERS", problem)
    if len(problems) > 20:
        print("DIFFERS ... and %d more (the runs are in %s)" % (len(problems) - 20, args.out))
    print("arm64 against x86-64: %d dumps (%d byte-identical), %d event logs, %d shots (worst mean "
          "difference %.3f of 255); screens %s at %s, %s: %s" % (
              dumps, identical, logs, shots, worst, args.screens, " and ".join(SIZES), "/".join(LANGUAGES),
              "%d differences" % len(problems) if problems else "the same"))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
