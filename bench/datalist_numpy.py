"""numpy (and scipy's rankdata) on the same work as bench/peer/datalist.cpp: 10 million float64 values."""
import os
import sys

import numpy as np
from scipy.stats import rankdata

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "peer"))
from peer_task import keep_result, number_text, read_floats, run_tasks  # noqa: E402


def ends_of(v):
    if len(v) == 0:
        return "0"
    return f"{len(v)} {number_text(v[0])} {number_text(v[len(v) // 2])} {number_text(v[-1])}"


def loaded(f, text):
    def make(data):
        x = read_floats(os.path.join(data, "normal_10m.f64"))
        return keep_result(lambda: f(x), text)
    return make


def statistic(f):
    return loaded(f, number_text)


def transform(f):
    return loaded(f, ends_of)


run_tasks({
    "sum": statistic(np.sum),
    "mean": statistic(np.mean),
    "var": statistic(lambda x: np.var(x, ddof=1)),
    "stdev": statistic(lambda x: np.std(x, ddof=1)),
    "median": statistic(np.median),
    "sort": transform(np.sort),
    "rank": transform(rankdata),
})
