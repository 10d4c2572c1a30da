#!/usr/bin/env python3
"""Runs the arm64 build's tests that run under qemu, one process per test program rather than one
per test: under the emulator each process spends seconds loading the libraries and translating the
GL driver before its test starts, which was most of the check's time. The same tests run (each
program gets exactly its tests from CTest's list, disabled ones left out), up to JOBS programs at
once. Keeping every test in a process of its own is the native builds' part, so a test that fails
here is run again alone through CTest, and only that run counts: a failure that goes away alone
comes from sharing the process, not from the processor, and is named as such.

    run_tests.py BUILD_DIR [--jobs N] [--exclude NAME ...]"""
import argparse
import json
import os
import re
import subprocess
import sys
import time
from concurrent.futures import ThreadPoolExecutor

PROGRAM_TIMEOUT = 1800  # s for one program's whole share of the tests


def props(test):
    return {p["name"]: p["value"] for p in test.get("properties", [])}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build")
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    parser.add_argument("--exclude", nargs="*", default=[], help="tests that stay x86-64 only")
    args = parser.parse_args()
    listing = subprocess.run(["ctest", "--show-only=json-v1"], cwd=args.build, capture_output=True,
                             text=True, check=True)
    tests = json.loads(listing.stdout)["tests"]
    excluded = set(args.exclude)
    # Programs with the gtest filters of their tests, keyed by the command before the filter.
    programs, alone = {}, []
    for number, test in enumerate(tests, start=1):
        command, p = test.get("command") or [], props(test)
        if test["name"] in excluded or p.get("DISABLED"):
            continue
        filters = [a for a in command if a.startswith("--gtest_filter=")]
        if not filters:
            alone.append(number)
            continue
        key = (tuple(a for a in command if a not in filters and a != "--gtest_also_run_disabled_tests"),
               p.get("WORKING_DIRECTORY", args.build))
        entry = programs.setdefault(key, {"numbers": [], "filters": [], "cost": 0.0})
        entry["numbers"].append(number)
        entry["filters"].append(filters[0].split("=", 1)[1])
        entry["cost"] += float(p.get("COST", 1))

    def run(key):
        (command, folder), entry = key, programs[key]
        env = dict(os.environ, GTEST_FILTER=":".join(entry["filters"]))
        start = time.monotonic()
        try:
            r = subprocess.run(list(command) + ["--gtest_brief=1"], cwd=folder, env=env, capture_output=True,
                               text=True, timeout=PROGRAM_TIMEOUT)
            ok, output = r.returncode == 0, r.stdout + r.stderr
        except subprocess.TimeoutExpired:
            ok, output = False, "timed out after %d s" % PROGRAM_TIMEOUT
        name = os.path.basename(next((a for a in reversed(command) if os.path.isfile(a)), command[-1]))
        return name, entry, ok, output, time.monotonic() - start

    order = sorted(programs, key=lambda k: -programs[k]["cost"])
    rerun = list(alone)
    with ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        for name, entry, ok, output, seconds in pool.map(run, order):
            count = len(entry["numbers"])
            if ok:
                print("  %s: %d tests passed (%.0f s)" % (name, count, seconds), flush=True)
                continue
            print("  %s: FAILED in one process with its %d tests (%.0f s); the failed ones run again alone:"
                  % (name, count, seconds))
            print("\n".join("    " + line for line in output.splitlines()[-40:]), flush=True)
            failed = set(re.findall(r"^\[  FAILED  \] ([^ ,]+)", output, re.M))
            # Only the failed ones when gtest named them; all of them when the process died.
            numbers = [n for n, f in zip(entry["numbers"], entry["filters"]) if f in failed] or entry["numbers"]
            rerun += numbers
    if not rerun:
        return 0
    # -I START,END,STRIDE,NUMBER...: exactly these tests, each in a process of its own.
    selection = "0,0,0," + ",".join(map(str, sorted(rerun)))
    r = subprocess.run(["ctest", "--output-on-failure", "-j", str(args.jobs), "--timeout", "900", "-I", selection],
                       cwd=args.build)
    if r.returncode == 0 and len(rerun) > len(alone):
        print("run_tests: the failures above went away with each test alone: they come from sharing a process")
    return 1 if r.returncode else 0


if __name__ == "__main__":
    sys.exit(main())
