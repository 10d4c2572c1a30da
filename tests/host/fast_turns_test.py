#!/usr/bin/env python3
"""A reader who turns as fast as the book lets them: 200 page turns back and forth, each drawn in
its first frame (while the decode worker is still busy with the pictures of the next screens), and
every few turns a jump the worker cannot have foreseen. The book must not crash, every turn must
land on the right page, and the pictures held on the GPU must stay near the pages around the reader
instead of growing with every page read."""
import json
import os
import subprocess
import sys

RUNNER = sys.argv[1]
W, H = 320, 200
NEXT = "tap %d %d" % (W - 3, H // 2)
PREV = "tap 3 %d" % (H // 2)
MIB = 1 << 20


def script():
    cmds = ["tap %d %d" % (W // 2, H // 2), "frames 1", "shot /dev/null", "frames 60"]  # title -> page 1
    page, step, expected = 1, 1, []
    for turn in range(200):
        if page + step > 28 or page + step < 1:
            step = -step
        cmds += [NEXT if step > 0 else PREV, "frames 1", "shot /dev/null", "frames 60"]
        page += step
        if turn % 25 == 24:
            page = (page * 7) % 27 + 1
            cmds += ["open %d" % page, "shot /dev/null"]
        expected.append(page)
        cmds.append("dump")
    return "\n".join(cmds) + "\n", expected


text, expected = script()
# In the sanitizer build the suite turns leak checks off for Mesa's sake; this run leaks nothing of
# Mesa's, so it checks that pages left before their pictures were decoded leave nothing behind.
env = dict(os.environ)
options = [o for o in env.get("ASAN_OPTIONS", "").split(":") if o and not o.startswith("detect_leaks")]
env["ASAN_OPTIONS"] = ":".join(options + ["detect_leaks=1"])
run = subprocess.run([RUNNER, "--size", "%dx%d" % (W, H), "-e", text.replace("\n", "; ")],
                     capture_output=True, text=True, timeout=850, env=env)
if run.returncode != 0:
    sys.exit("runner failed (%d): %s" % (run.returncode, run.stderr[-2000:]))
dumps = [json.loads(line) for line in run.stdout.splitlines() if line.startswith("{")]
if len(dumps) != len(expected):
    sys.exit("expected %d dumps, got %d" % (len(expected), len(dumps)))
worst = 0
for turn, (dump, page) in enumerate(zip(dumps, expected)):
    if dump["scene"] != "Scene%d" % page:
        sys.exit("turn %d: on %s, expected page %d" % (turn, dump["scene"], page))
    worst = max(worst, dump["textures"]["bytes"])
# Every picture of the book is about 150 MiB as drawn; around one page (its neighbours and the
# budget of recent ones) it stays near 70.
if worst > 80 * MIB:
    sys.exit("held texture bytes grew to %.1f MiB" % (worst / MIB))
print("200 turns, held texture bytes at most %.1f MiB" % (worst / MIB))
