#!/usr/bin/env python3
"""Runs our side and a peer on the same tasks and reports whether they agree and how they compare.

Two kinds of comparison:

  tasks     Each side is a program that runs one named task on inputs generated once into a data
            folder and read by both (see peer_task.h, peer_task.py). It times the work itself, best
            of N, with any copies inside the timed region (CPU time counts all threads and the
            child processes the work waited for), and prints one JSON line:
            {"task": ..., "wall": s, "cpu": s, "result": "<canonical text of the result>"}.
            Peak memory is the process's, read here from wait4.
  programs  Each side runs a whole program (an interpreter against the compiled program); the
            standard output must be the same, and the whole process is timed, best of N. A side's
            command holds "{}" for the program's path or "{stem}" for its name without ".go";
            without either, the path is appended.
  measure   Times one command, best of N, and prints "wall cpu peak-MB" (for scripts that check
            agreement their own way).

Both report wall time, CPU time of all threads and peak memory for each side, then one line
"agreement: ..." and a non-zero exit status when a result differs or a side fails.
"""
import argparse
import json
import math
import os
import shlex
import subprocess
import sys
import tempfile
import time


def run_measured(argv, cwd=None, capture=True):
    """Runs argv; returns (exit status, stdout, wall seconds, cpu seconds, peak MB)."""
    out = tempfile.TemporaryFile()
    start = time.perf_counter()
    proc = subprocess.Popen(argv, stdout=out if capture else subprocess.DEVNULL, stderr=subprocess.DEVNULL, cwd=cwd)
    _, status, usage = os.wait4(proc.pid, 0)
    wall = time.perf_counter() - start
    proc.returncode = os.waitstatus_to_exitcode(status)
    out.seek(0)
    text = out.read().decode("utf-8", "replace")
    return proc.returncode, text, wall, usage.ru_utime + usage.ru_stime, usage.ru_maxrss / 1024.0


def numbers_agree(a, b, rel_tol):
    try:
        x, y = float(a), float(b)
    except ValueError:
        return False
    if math.isnan(x) and math.isnan(y):
        return True
    return math.isclose(x, y, rel_tol=rel_tol, abs_tol=1e-12)


def results_agree(a, b, rel_tol):
    """Token by token: equal text, or numbers within the relative tolerance."""
    ta, tb = a.split(), b.split()
    return len(ta) == len(tb) and all(x == y or numbers_agree(x, y, rel_tol) for x, y in zip(ta, tb))


def fmt_secs(s):
    return "fail" if s is None else f"{s:.3f}"


def fmt_mb(m):
    return "-" if m is None else f"{m:.0f}"


def ratio(a, b):
    return "-" if a is None or b is None or b <= 0 else f"{a / b:.2f}"


def run_task(cmd, task, data, runs):
    argv = shlex.split(cmd) + ["--task", task, "--data", data, "--runs", str(runs)]
    code, text, _, _, peak = run_measured(argv)
    lines = [l for l in text.splitlines() if l.startswith("{")]
    if code != 0 or not lines:
        return None
    report = json.loads(lines[-1])
    report["peak"] = peak
    return report


def compare_tasks(args):
    names = (args.ours_name, args.peer_name)
    print(f"{'task':<28} {'side':<10} {'wall s':>8} {'cpu s':>8} {'peak MB':>8}  {'x peer wall':>11} {'x peer cpu':>10} {'x peer mem':>10}")
    failures = []
    for task in args.tasks:
        ours = run_task(args.ours, task, args.data, args.runs)
        peer = run_task(args.peer, task, args.data, args.runs)
        for name, r in zip(names, (ours, peer)):
            wall = r and r["wall"]
            cpu = r and r["cpu"]
            peak = r and r["peak"]
            extra = ""
            if r is ours and ours and peer:
                extra = f"  {ratio(ours['wall'], peer['wall']):>11} {ratio(ours['cpu'], peer['cpu']):>10} {ratio(ours['peak'], peer['peak']):>10}"
            print(f"{task:<28} {name:<10} {fmt_secs(wall):>8} {fmt_secs(cpu):>8} {fmt_mb(peak):>8}{extra}")
        if ours is None or peer is None:
            failures.append(f"{task} (a side failed)")
        elif not results_agree(ours["result"], peer["result"], args.rel_tol):
            failures.append(f"{task} ({args.ours_name}: {ours['result'][:80]!r}, {args.peer_name}: {peer['result'][:80]!r})")
    return report_agreement(len(args.tasks), failures)


def best_of(argv, runs, cwd=None):
    best = None
    for _ in range(runs):
        code, _, wall, cpu, peak = run_measured(argv, cwd=cwd, capture=False)
        if code != 0:
            return None
        if best is None or wall < best[0]:
            best = (wall, cpu, peak)
    return best


def program_argv(command, program):
    stem = os.path.splitext(os.path.basename(program))[0]
    if "{}" not in command and "{stem}" not in command:
        return shlex.split(command) + [program]
    return [part.replace("{stem}", stem).replace("{}", program) for part in shlex.split(command)]


def compare_programs(args):
    """The first side is the reference every other side's output must equal."""
    sides = list(zip(args.names, args.commands))
    header = f"{'program':<18}" + "".join(f" {n + ' wall':>12} {n + ' cpu':>11} {n + ' MB':>9}" for n, _ in sides)
    header += "".join(f" {'x ' + n:>9}" for n, _ in sides[1:])
    print(header)
    failures = []
    for program in args.programs:
        name = os.path.splitext(os.path.basename(program))[0]
        outputs = []
        for side, command in sides:
            code, text, *_ = run_measured(program_argv(command, program))
            outputs.append(text if code == 0 else None)
        if any(o is None for o in outputs):
            failures.append(f"{name} (a side failed)")
        elif any(o != outputs[0] for o in outputs[1:]):
            failures.append(f"{name} (output differs)")
        times = [best_of(program_argv(command, program), args.runs) for _, command in sides]
        row = f"{name:<18}"
        for t in times:
            row += f" {fmt_secs(t and t[0]):>12} {fmt_secs(t and t[1]):>11} {fmt_mb(t and t[2]):>9}"
        for t in times[1:]:
            row += f" {ratio(t and t[0], times[0] and times[0][0]):>9}"
        print(row)
    return report_agreement(len(args.programs), failures)


def report_agreement(count, failures):
    if failures:
        print(f"agreement: {len(failures)} of {count} differ: " + "; ".join(failures))
        return 1
    print(f"agreement: all {count} give the same results on the same input")
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = parser.add_subparsers(dest="kind", required=True)
    t = sub.add_parser("tasks")
    t.add_argument("--data", required=True, help="folder with the inputs both sides read")
    t.add_argument("--ours", required=True, help="our side's command")
    t.add_argument("--peer", required=True, help="the peer's command")
    t.add_argument("--ours-name", default="brimvale")
    t.add_argument("--peer-name", required=True)
    t.add_argument("--runs", type=int, default=int(os.environ.get("RUNS", "3")))
    t.add_argument("--rel-tol", type=float, default=1e-9)
    t.add_argument("tasks", nargs="+")
    p = sub.add_parser("programs")
    p.add_argument("--side", nargs=2, action="append", metavar=("NAME", "COMMAND"), required=True,
                   help="a side and the command the program path is appended to; the first is the reference")
    p.add_argument("--runs", type=int, default=int(os.environ.get("RUNS", "3")))
    p.add_argument("programs", nargs="+")
    m = sub.add_parser("measure")
    m.add_argument("--runs", type=int, default=int(os.environ.get("RUNS", "3")))
    m.add_argument("command", nargs=argparse.REMAINDER)
    args = parser.parse_args()
    if args.kind == "measure":
        best = best_of([a for a in args.command if a != "--"], args.runs)
        if best is None:
            print("fail")
            return 1
        print(f"{best[0]:.3f} {best[1]:.3f} {best[2]:.0f}")
        return 0
    if args.kind == "tasks":
        return compare_tasks(args)
    args.names = [s[0] for s in args.side]
    args.commands = [s[1] for s in args.side]
    return compare_programs(args)


if __name__ == "__main__":
    sys.exit(main())
