"""pandas on the same work as bench_datatable: a 1,000,000-row table of mixed columns.

The columns come from the same formulas as bench/datatable.cpp. Each operation
prints its best wall time, the all-thread CPU time and the peak memory (above
the memory held at its start) of that run, and the digest of its result as
"check <name> <digest>", for bench/datatable_compare.sh to match.
"""
import time

import numpy as np
import pandas as pd

N = 1_000_000
DROPS = 100_000
i = np.arange(N, dtype=np.int64)
cities = np.array([f"city{c}" for c in range(50)], dtype=object)
df = pd.DataFrame({
    "id": (i * 7919 + 13) % N,
    "city": cities[(i * 31 + i // 7) % 50],
    "age": (i * 37 + 11) % 100,
    "score": ((i * 2654435761) % 1000003) / 10000.0,
    "flag": (i * 13) % 3 == 0,
})
names = [f"r{k}" for k in range(N)]
named = df.copy()
named.index = pd.Index(names)
lookup_id = (i * 6007 + 5) % N
lookup = pd.DataFrame({"id": lookup_id, "value": lookup_id * 0.5})
drop = (np.arange(DROPS, dtype=np.int64) * 9973 + 17) % N
drop_names = [f"r{k}" for k in drop]


def number_table(cols, rows):
    cells = np.arange(rows * cols, dtype=float).reshape(rows, cols)
    return pd.DataFrame(cells, columns=[f"c{c}" for c in range(cols)])


square = number_table(1000, 1000)
wide = number_table(2000, 500)


def status_mb(field):
    with open("/proc/self/status") as f:
        for line in f:
            if line.startswith(field):
                return int(line.split()[1]) / 1024
    return 0.0


def digest(d):
    ids = d["id"].to_numpy(dtype=np.int64)
    weighted = int(((np.arange(len(ids), dtype=np.int64) + 1) * ids).sum())
    first = last = ""
    if len(d) and d.index.dtype == object:  # row names; an int index is positions
        first, last = str(d.index[0]), str(d.index[-1])
    return f"rows={len(d)},ids={weighted},first={first},last={last}"


def shape_digest(d):
    return f"rows={d.shape[0]},cols={d.shape[1]},last={d.iat[-1, -1]:.6f}"


checks = {}


def bench(name, fn, repeat=5, digest_of=digest):
    best = None
    for _ in range(repeat):
        with open("/proc/self/clear_refs", "w") as f:
            f.write("5")
        base = status_mb("VmRSS:")
        c = time.process_time()
        t = time.perf_counter()
        out = fn()
        wall = time.perf_counter() - t
        cpu = time.process_time() - c
        peak = max(0.0, status_mb("VmHWM:") - base)
        if best is None or wall < best[0]:
            best = (wall, cpu, peak)
        checks[name] = digest_of(out)
        del out
    wall, cpu, peak = best
    print(f"pandas {name:<22} {wall * 1000:10.1f} ms  cpu {cpu * 1000:10.1f} ms  peak {peak:8.1f} MB")


def drop_by_name():
    return named.drop(index=drop_names)


def set_row_names():
    d = df.copy()
    d.index = pd.Index(names)
    return d


two_keys = dict(by=["city", "age"], ascending=[True, False], kind="stable")
bench("SortByTwoKeys", lambda: df.sort_values(**two_keys))
bench("SortByTwoKeysNamed", lambda: named.sort_values(**two_keys))
bench("SortByFloatKey", lambda: df.sort_values("score", kind="stable"))
bench("SortByFloatKeyNamed", lambda: named.sort_values("score", kind="stable"))
bench("FilterRows", lambda: df[df["score"] > 50])
bench("FilterRowsNamed", lambda: named[named["score"] > 50])
bench("DropRowsByIndex", lambda: df.drop(index=drop))
bench("DropRowsByIndexNamed", lambda: named.drop(index=named.index[drop]))
bench("DropRowsByName", drop_by_name)
bench("SetRowNames", set_row_names)
bench("MergeOnKey", lambda: df.merge(lookup, on="id", how="inner"))
# The table's transpose makes new columns, so the peer is a transposed copy.
bench("Transpose1000", lambda: square.T.copy(), repeat=20, digest_of=shape_digest)
bench("Transpose2000x500", lambda: wide.T.copy(), repeat=20, digest_of=shape_digest)
for name, d in sorted(checks.items()):
    print(f"check {name} {d}")
