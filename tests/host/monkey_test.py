#!/usr/bin/env python3
"""A child at the screen: thousands of seeded random taps, drags, waits, background and surface
changes and jumps between screens, through the runner. The book must never crash, every event must
be well formed, and whatever was shown last must still dump."""
import json
import os
import random
import subprocess
import sys
import tempfile

RUNNER = sys.argv[1]
W, H = 1024, 768


def script(seed):
    rnd = random.Random(seed)
    cmds = ["frames 1"]
    for i in range(1500):
        r = rnd.random()
        if r < 0.65:
            cmds.append("tap %d %d" % (rnd.randint(0, W), rnd.randint(0, H)))
        elif r < 0.8:
            finger = i % 3
            cmds.append("down %d %d %d" % (finger, rnd.randint(0, W), rnd.randint(0, H)))
            cmds.append("move %d %d %d" % (finger, rnd.randint(0, W), rnd.randint(0, H)))
            cmds.append("up %d %d %d" % (finger, rnd.randint(0, W), rnd.randint(0, H)))
        elif r < 0.95:
            cmds.append("frames %d" % rnd.randint(1, 70))
        else:
            cmds.append(rnd.choice(["background", "foreground", "surface %d %d" % (W, H),
                                    "open %d" % rnd.randint(0, 28)]))
    return "\n".join(cmds) + "\nforeground\nwait 2\ndump\n"


failures = 0
with tempfile.TemporaryDirectory() as tmp:
    for seed in (1, 2, 3):
        path = os.path.join(tmp, "monkey.txt")
        with open(path, "w") as f:
            f.write(script(seed))
        r = subprocess.run([RUNNER, "--size", "%dx%d" % (W, H), "--store", os.path.join(tmp, "store.json"),
                            "--events", os.path.join(tmp, "events.jsonl"), "--script", path],
                           capture_output=True, text=True, timeout=600)
        ok = r.returncode == 0
        try:
            last = json.loads(r.stdout.strip().splitlines()[-1])
            events = [json.loads(line) for line in open(os.path.join(tmp, "events.jsonl"))]
            ok = ok and last["scene"] is not None and all("kind" in e for e in events)
            turns = sum(e["kind"] == "scene.replace" for e in events)
            ok = ok and turns > 10
        except (ValueError, IndexError, KeyError) as e:
            ok = False
            print("seed %d: %s" % (seed, e))
        print("%s seed %d: exit %d" % ("ok  " if ok else "FAIL", seed, r.returncode))
        if not ok:
            print(r.stderr[-2000:])
            failures += 1

print("%d passed, %d failed" % (3 - failures, failures))
sys.exit(1 if failures else 0)
