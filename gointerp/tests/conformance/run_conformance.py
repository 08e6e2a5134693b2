#!/usr/bin/python3
"""Runs Go programs with `gointerp run` and compares them with the outputs of `go run`.

Programs come from two places:
  programs/NAME.go with NAME.out, NAME.err and NAME.exit (made by gen_expected.sh), and
  the `// run` programs of Go's own test tree listed in gotest_list.txt, whose expected
  stdout is the .out file beside them (empty when there is none) with exit status 0.

A program passes when stdout and the exit status match and standard error matches up to
the goroutine traces (which name addresses and lines of the real runtime). Compile errors
only need the exit status. The report gives the pass rate per feature (the name's prefix or
the test directory) and, with --expect, checks the outcomes against a committed list.

usage: run_conformance.py [--gointerp PATH] [--goroot-test DIR] [--expect FILE] [--write-expect FILE]
                          [--filter SUBSTRING] [--jobs N] [--verbose]
"""

import argparse
import concurrent.futures
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.abspath(os.path.join(HERE, "..", "..", ".."))


def normalise_stderr(text):
    """Standard error up to the first goroutine or runtime trace, without signal details, the
    runtime's stack addresses and trailing blanks."""
    out = []
    for line in text.splitlines():
        if line.startswith(("goroutine ", "[signal ", "runtime stack:")):
            break
        if line.startswith("runtime: sp="):
            continue
        out.append(line.replace("prog.go", "main.go"))
    while out and out[-1] == "":
        out.pop()
    return "\n".join(out)


def read(path, default=""):
    try:
        with open(path, "r", encoding="utf-8", errors="replace") as f:
            return f.read()
    except FileNotFoundError:
        return default


def collect(args):
    cases = []
    progdir = os.path.join(HERE, "programs")
    for name in sorted(os.listdir(progdir)):
        if not name.endswith(".go"):
            continue
        base = os.path.join(progdir, name[:-3])
        cases.append({
            "id": "own/" + name,
            "feature": "own:" + name[:-3].split("_")[0],
            "path": base + ".go",
            "stdout": read(base + ".out"),
            "stderr": read(base + ".err"),
            "exit": int(read(base + ".exit", "0").strip() or "0"),
            "compare_stderr": True,
        })
    listfile = os.path.join(HERE, "gotest_list.txt")
    if os.path.exists(listfile) and os.path.isdir(args.goroot_test):
        for line in read(listfile).splitlines():
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            path = os.path.join(args.goroot_test, line)
            if not os.path.exists(path):
                continue
            d = os.path.dirname(line) or "test"
            cases.append({
                "id": "go/" + line,
                "feature": "go:" + d,
                "path": path,
                "stdout": read(path[:-3] + ".out"),
                "stderr": "",
                "exit": 0,
                "compare_stderr": False,
            })
    if args.filter:
        cases = [c for c in cases if args.filter in c["id"]]
    return cases


def run_case(case, gointerp, timeout):
    try:
        if case["compare_stderr"]:
            p = subprocess.run([gointerp, "run", case["path"]], capture_output=True, timeout=timeout)
            err = p.stderr.decode("utf-8", "replace")
        else:
            # Go's test harness reads both streams as one, in the order they were written.
            p = subprocess.run([gointerp, "run", case["path"]], stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT, timeout=timeout)
            err = ""
        out = p.stdout.decode("utf-8", "replace")
        code = p.returncode
    except subprocess.TimeoutExpired:
        return "timeout", "no result within %ds" % timeout
    if code < 0:
        return "crash", "killed by signal %d: %s" % (-code, err[-300:])
    if code != case["exit"]:
        return "fail", "exit status %d, want %d: %s" % (code, case["exit"], err.strip()[:300] if err else out.strip()[-300:])
    compile_error = case["exit"] in (1, 2) and case["stderr"].startswith(("# command-line-arguments", "prog.go:"))
    if compile_error:
        return "pass", ""
    if not case["compare_stderr"]:
        # Go's test harness compares the combined output with the .out file.
        out = out + err
    if out != case["stdout"]:
        return "fail", "stdout differs: got %r want %r" % (out[:200], case["stdout"][:200])
    if case["compare_stderr"] and normalise_stderr(err) != normalise_stderr(case["stderr"]):
        return "fail", "stderr differs: got %r want %r" % (normalise_stderr(err)[:300],
                                                           normalise_stderr(case["stderr"])[:300])
    return "pass", ""


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--gointerp", default=os.path.join(REPO, "build", "bin", "gointerp"))
    ap.add_argument("--goroot-test", default="/usr/share/go-1.19/test")
    ap.add_argument("--expect", help="file of 'pass|fail ID' lines the outcomes must match (passes only)")
    ap.add_argument("--write-expect", help="write the outcomes to this file")
    ap.add_argument("--filter")
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 4)
    ap.add_argument("--timeout", type=int, default=30)
    ap.add_argument("--verbose", action="store_true")
    args = ap.parse_args()

    cases = collect(args)
    results = {}
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        futs = {pool.submit(run_case, c, args.gointerp, args.timeout): c for c in cases}
        for f in concurrent.futures.as_completed(futs):
            results[futs[f]["id"]] = f.result()

    by_feature = {}
    for c in cases:
        status, why = results[c["id"]]
        tot = by_feature.setdefault(c["feature"], [0, 0])
        tot[1] += 1
        if status == "pass":
            tot[0] += 1
        elif args.verbose:
            print("%-6s %s: %s" % (status, c["id"], why))
    passed = sum(v[0] for v in by_feature.values())
    print("%-28s %6s %6s" % ("feature", "pass", "total"))
    for feat in sorted(by_feature):
        p, t = by_feature[feat]
        print("%-28s %6d %6d" % (feat, p, t))
    print("%-28s %6d %6d  (%.1f%%)" % ("all", passed, len(cases), 100.0 * passed / max(1, len(cases))))

    if args.write_expect:
        with open(args.write_expect, "w") as f:
            for c in cases:
                f.write("%s %s\n" % ("pass" if results[c["id"]][0] == "pass" else "fail", c["id"]))
    if args.expect:
        regressions = []
        for line in read(args.expect).splitlines():
            parts = line.split()
            if len(parts) == 2 and parts[0] == "pass" and parts[1] in results and results[parts[1]][0] != "pass":
                regressions.append(parts[1])
        if regressions:
            print("regressions (expected to pass):")
            for r in regressions:
                print("  %s: %s" % (r, results[r][1]))
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
