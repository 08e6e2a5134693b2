#!/usr/bin/python3
"""Runs every Go program under Go's test directory, and a fixed set of mutated copies of
them, through `gointerp run`: any outcome is fine (errors, panics, wrong output, a time-out)
except the interpreter dying by a signal.

Mutations are seeded, so every run tries the same programs: tokens deleted, duplicated or
swapped, brackets and operators inserted, numbers replaced by extreme values.

usage: run_crash_resistance.py --gointerp PATH [--goroot-test DIR] [--mutants N] [--jobs N]
                               [--timeout SECONDS] [--filter SUBSTRING]
"""

import argparse
import concurrent.futures
import os
import random
import re
import signal
import subprocess
import sys
import tempfile

TOKEN = re.compile(r"[A-Za-z_][A-Za-z0-9_]*|\d+|\S")
INSERTS = ["(", ")", "{", "}", "[", "]", "*", "&", "<-", "...", ",", ";", "go", "defer", "func",
           "chan", "map[int]", "interface{}", "nil", "1<<62", "-1", "0", "\"\"", "[]any{", "struct{", "<<", "%"]
EXTREMES = ["0", "-1", "1<<62", "9223372036854775807", "1e308", "0x7fffffff"]


def programs(root, needle):
    found = []
    for d, _, files in os.walk(root):
        for f in files:
            if f.endswith(".go"):
                path = os.path.join(d, f)
                if needle in path:
                    found.append(path)
    return sorted(found)


def mutate(text, rng):
    spans = [m.span() for m in TOKEN.finditer(text)]
    if not spans:
        return text
    out = text
    for _ in range(rng.randint(1, 3)):
        spans = [m.span() for m in TOKEN.finditer(out)]
        if not spans:
            break
        a, b = spans[rng.randrange(len(spans))]
        kind = rng.randrange(5)
        if kind == 0:    # delete a token
            out = out[:a] + out[b:]
        elif kind == 1:  # duplicate a token
            out = out[:b] + " " + out[a:b] + out[b:]
        elif kind == 2:  # insert a bracket, operator or keyword
            out = out[:a] + rng.choice(INSERTS) + " " + out[a:]
        elif kind == 3:  # swap with another token
            c, d = spans[rng.randrange(len(spans))]
            if c > b:
                out = out[:a] + out[c:d] + out[b:c] + out[a:b] + out[d:]
        elif out[a:b].isdigit():  # an extreme number
            out = out[:a] + rng.choice(EXTREMES) + out[b:]
    return out


def run_one(gointerp, path, timeout):
    try:
        p = subprocess.run([gointerp, "run", path], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                           stderr=subprocess.PIPE, timeout=timeout, cwd=os.path.dirname(path))
    except subprocess.TimeoutExpired:
        return "timeout", ""
    if p.returncode < 0:
        sig = -p.returncode
        name = signal.Signals(sig).name if sig in signal.Signals._value2member_map_ else str(sig)
        return "crash", "%s: %s" % (name, p.stderr.decode("utf-8", "replace")[-300:])
    return "ok", ""


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--gointerp", required=True)
    ap.add_argument("--goroot-test", default="/usr/share/go-1.19/test")
    ap.add_argument("--mutants", type=int, default=600)
    ap.add_argument("--jobs", type=int, default=8)
    ap.add_argument("--timeout", type=float, default=5)
    ap.add_argument("--filter", default="")
    args = ap.parse_args()
    if not os.path.isdir(args.goroot_test):
        print("no Go test directory at %s: nothing to run" % args.goroot_test)
        return 0
    sources = programs(args.goroot_test, args.filter)
    rng = random.Random(20261217)
    with tempfile.TemporaryDirectory() as work:
        cases = [(path, path) for path in sources]
        for i in range(args.mutants if sources else 0):
            src = rng.choice(sources)
            with open(src, "r", encoding="utf-8", errors="replace") as f:
                text = f.read()
            mutant = os.path.join(work, "m%04d_%s" % (i, os.path.basename(src)))
            with open(mutant, "w", encoding="utf-8") as f:
                f.write(mutate(text, rng))
            cases.append(("mutant of %s (%s)" % (os.path.relpath(src, args.goroot_test), mutant), mutant))
        counts = {"ok": 0, "timeout": 0, "crash": 0}
        crashes = []
        with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
            futures = {pool.submit(run_one, args.gointerp, path, args.timeout): name for name, path in cases}
            for fut in concurrent.futures.as_completed(futures):
                outcome, detail = fut.result()
                counts[outcome] += 1
                if outcome == "crash":
                    crashes.append("%s: %s" % (futures[fut], detail))
        print("programs %d (%d mutated): %d ended, %d timed out, %d crashed" %
              (len(cases), len(cases) - len(sources), counts["ok"], counts["timeout"], counts["crash"]))
        for c in sorted(crashes):
            print("CRASH " + c)
        if crashes:
            # Keep the crashing mutants for a look.
            keep = os.path.join(tempfile.gettempdir(), "gointerp_crashes")
            os.makedirs(keep, exist_ok=True)
            for name, path in cases:
                if any(c.startswith(name + ":") for c in crashes) and path.startswith(work):
                    with open(path, "rb") as src, open(os.path.join(keep, os.path.basename(path)), "wb") as dst:
                        dst.write(src.read())
    return 1 if crashes else 0


if __name__ == "__main__":
    sys.exit(main())
