"""pandas on the same work as bench/peer/ccl.cpp: four expressions over 10 million float64 rows."""
import os
import sys

import numpy as np
import pandas as pd

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "peer"))
from peer_task import keep_result, number_text, read_floats, run_tasks  # noqa: E402

EXPRESSIONS = {
    "linear": lambda df: df.A * 2 + df.B,
    "condition": lambda df: pd.Series(np.where(df.A > 0, df.A, -df.A), index=df.index),
    "aggregate": lambda df: df.A / df.A.sum(),
    "aggregate_of_expression": lambda df: df.A - (df.A * df.B).mean(),
    "previous_row": lambda df: df.A.diff().fillna(0),
}


def ends_of(s):
    v = s.to_numpy()
    return f"{len(v)} {number_text(v[0])} {number_text(v[1])} {number_text(v[len(v) // 2])} {number_text(v[-1])}"


def frame(data):
    a = read_floats(os.path.join(data, "normal01_a_10m.f64"))
    b = read_floats(os.path.join(data, "normal01_b_10m.f64"))
    return pd.DataFrame({"A": a, "B": b, "C": np.zeros(len(a))})


def evaluate(f):
    def make(data):
        df = frame(data)
        return keep_result(lambda: f(df), ends_of)
    return make


def edit_column(f):
    def make(data):
        df = frame(data)

        def run():
            df["C"] = f(df)
        return run, lambda: ends_of(df["C"])
    return make


tasks = {}
for name, f in EXPRESSIONS.items():
    tasks["evaluate_" + name] = evaluate(f)
    tasks["edit_column_" + name] = edit_column(f)
run_tasks(tasks)
