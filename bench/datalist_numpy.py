"""numpy (and scipy's rankdata) on the same work as bench_datalist: 10 million float64 values."""
import time

import numpy as np
from scipy.stats import rankdata

N = 10_000_000
rng = np.random.default_rng(42)
x = rng.normal(100, 15, N)


def bench(name, fn, repeat=5):
    best = float("inf")
    for _ in range(repeat):
        t = time.perf_counter()
        fn()
        best = min(best, time.perf_counter() - t)
    print(f"numpy {name:<8} {best * 1000:10.1f} ms")


bench("Sum", lambda: np.sum(x))
bench("Mean", lambda: np.mean(x))
bench("Var", lambda: np.var(x, ddof=1))
bench("Stdev", lambda: np.std(x, ddof=1))
bench("Median", lambda: np.median(x))
bench("Sort", lambda: np.sort(x), repeat=3)
bench("SortStable", lambda: np.sort(x, kind="stable"), repeat=3)
bench("Rank", lambda: rankdata(x), repeat=3)
