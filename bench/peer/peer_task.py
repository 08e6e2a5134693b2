"""The peer's side of a comparison (bench/peer/compare.py): runs one named task, best of N."""
import argparse
import hashlib
import json
import os
import time

import numpy as np


def cpu_seconds():
    """CPU time of all threads, and of the child processes the work ran and waited for."""
    t = os.times()
    return t.user + t.system + t.children_user + t.children_system


def run_tasks(tasks):
    """tasks: name -> maker(data_dir) returning (run, result): run() does the timed work,
    result() gives the canonical text of the last run's result."""
    parser = argparse.ArgumentParser()
    parser.add_argument("--task", required=True, choices=sorted(tasks))
    parser.add_argument("--data", default=".")
    parser.add_argument("--runs", type=int, default=3)
    args = parser.parse_args()
    run, result = tasks[args.task](args.data)
    best_wall, best_cpu = float("inf"), 0.0
    for _ in range(max(1, args.runs)):
        w0, c0 = time.perf_counter(), cpu_seconds()
        run()
        wall, cpu = time.perf_counter() - w0, cpu_seconds() - c0
        if wall < best_wall:
            best_wall, best_cpu = wall, cpu
    print(json.dumps({"task": args.task, "wall": best_wall, "cpu": best_cpu, "result": result()}))


def keep_result(call, text):
    """(run, result) for work whose result is what call() returns: run() keeps the last one,
    result() gives its text."""
    last = [None]

    def run():
        last[0] = call()
    return run, lambda: text(last[0])


def read_floats(path):
    return np.fromfile(path, dtype="<f8")


def number_text(v):
    """Shortest round-trip text, as the C++ side prints it."""
    return repr(float(v))


def file_hash(path):
    """The SHA-256 of a file's bytes, in hex, as the C++ side computes it."""
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def text_hash(text):
    return hashlib.sha256(text.encode("utf-8")).hexdigest()
