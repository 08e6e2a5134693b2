"""pandas on the same work as bench_datatable: a 1,000,000-row table of mixed columns."""
import time

import numpy as np
import pandas as pd

N = 1_000_000
rng = np.random.default_rng(42)
df = pd.DataFrame({
    "id": rng.permutation(N),
    "city": np.array([f"city{i}" for i in range(50)], dtype=object)[rng.integers(0, 50, N)],
    "age": rng.integers(0, 100, N),
    "score": rng.uniform(0, 100, N),
    "flag": rng.integers(0, 2, N).astype(bool),
})
lookup = pd.DataFrame({"id": rng.permutation(N)})
lookup["value"] = lookup["id"] * 0.5
drop = rng.permutation(N)[:100_000]
square = pd.DataFrame(np.arange(1_000_000, dtype=float).reshape(1000, 1000),
                      columns=[f"c{i}" for i in range(1000)])
wide = pd.DataFrame(np.arange(1_000_000, dtype=float).reshape(500, 2000),
                    columns=[f"c{i}" for i in range(2000)])


def bench(name, fn, repeat=5):
    best = float("inf")
    for _ in range(repeat):
        t = time.perf_counter()
        fn()
        best = min(best, time.perf_counter() - t)
    print(f"pandas {name:<18} {best * 1000:10.1f} ms")


bench("SortByTwoKeys", lambda: df.sort_values(["city", "age"], ascending=[True, False], kind="stable"))
bench("SortByFloatKey", lambda: df.sort_values("score", kind="stable"))
bench("FilterRows", lambda: df[df["score"] > 50])
bench("MergeOnKey", lambda: df.merge(lookup, on="id", how="inner"))
bench("DropRowsByIndex", lambda: df.drop(index=drop))
# The table's transpose makes new columns, so the peer is a transposed copy;
# .T alone only relabels a view of the same array (shown for reference).
bench("Transpose1000", lambda: square.T.copy(), repeat=20)
bench("Transpose1000view", lambda: square.T, repeat=20)
bench("Transpose2000x500", lambda: wide.T.copy(), repeat=20)
