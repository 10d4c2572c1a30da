#!/usr/bin/env python3
"""The headless runner's command line: scripts from a file and inline, the dump's schema, the
event log on stdout, and bad input (a clear message naming the line, a non-zero exit)."""
import json
import os
import subprocess
import sys
import tempfile

RUNNER = sys.argv[1]
failures = []
passed = 0


def check(ok, what):
    global passed
    if ok:
        passed += 1
    else:
        failures.append(what)
        print("FAIL", what)


def run(*args, **kw):
    return subprocess.run([RUNNER, *args], capture_output=True, text=True, timeout=120, **kw)


with tempfile.TemporaryDirectory() as tmp:
    store = os.path.join(tmp, "store.json")
    script = os.path.join(tmp, "script.txt")
    dump_file = os.path.join(tmp, "dump.json")
    with open(script, "w") as f:
        f.write("# open the book\nframes 2\ntap 1000 300   # outside the buttons\nwait 1.5\ndump %s\n" % dump_file)
    r = run("--size", "1024x768", "--store", store, "--events", "-", "--script", script)
    check(r.returncode == 0, "script file runs: %s" % r.stderr)
    events = [json.loads(line) for line in r.stdout.splitlines() if line.strip()]
    kinds = [e["kind"] for e in events]
    check("scene.run" in kinds and "scene.replace" in kinds, "events on stdout: %s" % kinds)
    check(all({"frame", "time", "kind"} <= e.keys() for e in events), "every event has frame, time, kind")
    d = json.load(open(dump_file))
    check(d["scene"] == "Scene1" and d["winSize"] == [1024, 768], "dump after the turn: %s" % d.get("scene"))
    check(set(d) >= {"scene", "frame", "time", "winSize", "flags", "transition", "music", "textures", "root"},
          "dump keys")
    check(set(d["textures"]) == {"count", "bytes", "pending"} and all(v >= 0 for v in d["textures"].values()),
          "textures %s" % d["textures"])
    check(d["frame"] == 92 and abs(d["time"] - 92 / 60) < 1e-9, "fixed clock: frame %s" % d["frame"])
    check(d["flags"] == {"_IDIOMA": 0, "_SOUND_ON": 1, "_TEXT_ON": 1}, "flags %s" % d["flags"])

    node_keys = {"name", "type", "anchor", "position", "scale", "rotation", "opacity", "visible", "z",
                 "contentSize", "bbox", "worldBox", "tag", "actions", "children"}

    def walk(n):
        yield n
        for c in n["children"]:
            yield from walk(c)

    nodes = list(walk(d["root"]))
    check(all(node_keys <= n.keys() for n in nodes), "every node has the documented keys")
    labels = [n for n in nodes if n["type"] == "Label"]
    check(all({"text", "font", "fontSize", "color"} <= n.keys() for n in labels) and labels, "labels")

    r = run("--store", store, "-e", "open 0; dump")
    title = json.loads(r.stdout)
    check(r.returncode == 0 and title["scene"] == "MenuScene", "inline script and open 0")
    names = [n["name"] for n in walk(title["root"])]
    for name in ("background", "englishFlag", "spanishFlag", "soundItem", "kidsPicture", "titleLabel"):
        check(name in names, "title node %s named" % name)

    bad = [
        ("frames 1\njump 3 4\n", "line 2", "unknown command 'jump'"),
        ("tap 10\n", "line 1", "'tap' takes 2"),
        ("wait soon\n", "line 1", "not a number"),
        ("open 29\n", "line 1", "'open'"),
    ]
    for text, line, words in bad:
        with open(script, "w") as f:
            f.write(text)
        r = run("--store", store, "--script", script)
        check(r.returncode != 0 and line in r.stderr and words in r.stderr,
              "bad script %r: exit %d, %s" % (text, r.returncode, r.stderr.strip()))
    # Frame times: every frame drawn and timed, one line each, on the runner's fixed clock.
    times = os.path.join(tmp, "times.txt")
    r = run("--size", "320x200", "--store", store, "--frame-times", times, "-e", "frames 3; open 5; frames 2; dump")
    lines = [l.split() for l in open(times).read().splitlines()] if os.path.exists(times) else []
    check(r.returncode == 0 and [l[:2] for l in lines] == [["1", "MenuScene"], ["2", "MenuScene"], ["3", "MenuScene"],
                                                           ["4", "Scene5"], ["5", "Scene5"], ["6", "Scene5"]]
          and all(float(l[2]) > 0 for l in lines), "frame times: %s %s" % (lines, r.stderr.strip()))
    check(r.returncode == 0 and json.loads(r.stdout)["textures"]["count"] > 0, "drawn frames hold textures")
    r = run("--frame-times", os.path.join(tmp, "no", "such", "folder.txt"), "-e", "frames 1")
    check(r.returncode == 2 and "frame times" in r.stderr, "an unwritable frame-times file: %s" % r.stderr.strip())
    r = run("--size", "12x")
    check(r.returncode != 0 and "--size" in r.stderr, "bad size option")
    # Nothing to run is no success; neither is a folder given as the script.
    r = run()
    check(r.returncode == 2 and "usage:" in r.stderr and "nothing to run" in r.stderr,
          "no arguments: exit %d, %r" % (r.returncode, r.stderr))
    r = run("--store", store, "--script", tmp)
    check(r.returncode == 2 and "is a folder" in r.stderr, "a folder as the script: exit %d, %r" % (r.returncode, r.stderr))
    r = run("--store", store, "--script", os.path.join(tmp, "absent.txt"))
    check(r.returncode == 2 and "absent.txt" in r.stderr, "a missing script: exit %d" % r.returncode)
    with open(script, "wb") as f:
        f.write(b"\x7fELF\x02\x01\x01\x00\xff\xfe" + b"\x90" * 300 + b"\n")
    r = subprocess.run([RUNNER, "--store", store, "--script", script], capture_output=True, timeout=120)
    check(r.returncode == 2 and b"\\x7fELF" in r.stderr and all(32 <= b < 127 for b in r.stderr.strip()),
          "a binary script gives a readable message: %r" % r.stderr[:120])
    # Quoted paths may hold blanks.
    spaced = os.path.join(tmp, "my folder", "a dump.json")
    os.makedirs(os.path.dirname(spaced))
    r = run("--store", store, "-e", 'open 2; dump "%s"' % spaced)
    check(r.returncode == 0 and json.load(open(spaced))["scene"] == "Scene2", "dump to a quoted path: %s" % r.stderr)
    r = run("--store", store, "-e", "tap 1e39 5")
    check(r.returncode == 2 and "'1e39' must be from" in r.stderr, "tap 1e39 refused: %s" % r.stderr.strip())
    r = run("--store", store, "-e", "frames 1; quit; jump")
    check(r.returncode != 0, "a bad command is refused before anything runs")
    r = run("--store", store, "-e", "frames 1; quit; frames 5; dump")
    check(r.returncode == 0 and r.stdout == "", "quit stops the script")

    # `files`: what each screen asks for, from its build in both languages, with nothing played,
    # called or changed meanwhile (the flags and the screen shown stay).
    assets = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets")
    def lines_of(script):
        r = run("--store", os.path.join(tmp, "files-store.json"), "--events", "-", "-e", script)
        check(r.returncode == 0, "%s runs: %s" % (script, r.stderr))
        return [json.loads(line) for line in r.stdout.splitlines() if line.strip()]
    lines = lines_of("open 3; frames 1; files; frames 1; dump")
    listed = [l for l in lines if "0" in l]
    check(len(listed) == 1, "one listing")
    check([l for l in lines if "0" not in l] == lines_of("open 3; frames 1; frames 1; dump"),
          "listing plays, calls and changes nothing: the same events and dump as without it")
    if listed:
        files = listed[0]
        check(sorted(files, key=int) == [str(n) for n in range(29)], "files of every screen: %s" % list(files))
        missing = sorted({p for paths in files.values() for p in paths if not os.path.isfile(os.path.join(assets, p))})
        check(not missing, "every file listed is in assets/: %s" % missing)
        check({"menu/fondo.png", "fonts/Little School.ttf", "mfx/idiomes/0.mp3", "mfx/idiomes/1.mp3"} <= set(files["0"]),
              "the title's pictures, font and announcements: %s" % files["0"])
        pages = [n for n in range(1, 28)
                 if not {"mfx/en/%d.mp3" % n, "mfx/es/%d.mp3" % n, "mfx/manifest.json"} <= set(files[str(n)])]
        check(not pages, "pages without both narrations and the word times: %s" % pages)
        check("objectes/moneda.png" in files["3"] and "objectes/moneda.png" not in files["0"], "page 3's coin")

    # Every output checked up to its close: a full device is a message and a failure, and the
    # device is still there afterwards (root's libpng once removed what it could not write).
    if os.path.exists("/dev/full"):
        full_cases = [
            ("shot", ["-e", "frames 1; shot /dev/full"]),
            ("dump", ["-e", "frames 1; dump /dev/full"]),
            ("captions", ["-e", "captions /dev/full"]),
            ("files", ["-e", "files /dev/full"]),
            ("events", ["--events", "/dev/full", "-e", "frames 1"]),
            ("frame times", ["--frame-times", "/dev/full", "--size", "64x40", "-e", "frames 1"]),
        ]
        for what, args in full_cases:
            r = run("--store", store, *args)
            check(r.returncode != 0 and "/dev/full" in r.stderr and "No space left" in r.stderr
                  and os.path.exists("/dev/full") and not os.path.isfile("/dev/full"),
                  "%s to a full device: exit %d, %r" % (what, r.returncode, r.stderr.strip()))
        with open("/dev/full", "w") as full:
            r = subprocess.run([RUNNER, "--store", store, "-e", "dump"], stdout=full, stderr=subprocess.PIPE,
                               text=True, timeout=120)
        check(r.returncode != 0 and "standard output" in r.stderr,
              "a dump to a full standard output: exit %d, %r" % (r.returncode, r.stderr.strip()))

    # Assets that are not the book: one line naming the folder, exit 2, before anything loads.
    empty = os.path.join(tmp, "empty")
    os.makedirs(empty)
    here = os.path.dirname(os.path.abspath(__file__))
    for folder in (os.path.join(tmp, "absent"), empty, os.path.join(here, "..", "..", "assets", "menu")):
        for args in (["-e", "frames 1"], ["--pages", os.path.join(tmp, "pages-bad")]):
            r = run("--store", store, "--assets", folder, *args)
            lines = r.stderr.strip().splitlines()
            check(r.returncode == 2 and len(lines) == 1 and folder in lines[0],
                  "assets %s with %s: exit %d, %r" % (folder, args[0], r.returncode, r.stderr[-300:]))

    # Sizes beyond what a run may hold are refused; the error comes before the usage.
    for args in (["--size", "8193x10", "-e", "frames 1"], ["--pages", tmp, "--sizes", "10x10000"],
                 ["-e", "surface 8193 100"]):
        r = run("--store", store, *args)
        check(r.returncode == 2 and "8192" in r.stderr, "too large %s: exit %d, %r" % (args, r.returncode, r.stderr))
    for args in (["--no-such-option"], []):
        r = run(*args)
        first = r.stderr.splitlines()[0] if r.stderr else ""
        check(r.returncode == 2 and first.startswith("talvorinda-run: ") and "usage:" in r.stderr,
              "the error before the usage for %s: %r" % (args, r.stderr[:200]))

    # --pages says each screen to a pipe as it is done: a run killed after its first line has said
    # it, and has not reached its summary.
    pages = subprocess.Popen([RUNNER, "--store", store, "--pages", os.path.join(tmp, "pages"), "--sizes", "64x40",
                              "--langs", "en,es", "--at", "1"], stdout=subprocess.PIPE, text=True)
    first = pages.stdout.readline()
    pages.kill()
    rest = pages.stdout.read()
    pages.wait()
    check(first.startswith("64x40/en/00.png") and "Rendered" not in rest,
          "progress as it happens: first %r, then %r" % (first, rest[-200:]))

print("%d passed, %d failed" % (passed, len(failures)))
sys.exit(1 if failures else 0)
