"""pandas on the same work as bench_ccl: three expressions over 10 million float64 rows."""
import time

import numpy as np
import pandas as pd

N = 10_000_000
rng = np.random.default_rng(42)
df = pd.DataFrame({"A": rng.normal(0, 1, N), "B": rng.normal(0, 1, N), "C": np.zeros(N)})

CASES = [
    ("A*2+B", lambda: df.A * 2 + df.B),
    ("IF(A>0, A, -A)", lambda: pd.Series(np.where(df.A > 0, df.A, -df.A), index=df.index)),
    ("A / SUM(A)", lambda: df.A / df.A.sum()),
    ("IF(# > 0, A - A.(#-1), 0)", lambda: df.A.diff().fillna(0)),
]


def bench(kind, name, fn, repeat=5):
    best = float("inf")
    for _ in range(repeat):
        t = time.perf_counter()
        fn()
        best = min(best, time.perf_counter() - t)
    print(f"pandas {kind:<10} {name:<26} {best * 1000:8.1f} ms")


def assign(fn):
    def run():
        df["C"] = fn()
    return run


for name, fn in CASES:
    bench("Evaluate", name, fn)
for name, fn in CASES:
    bench("EditColumn", name, assign(fn))
