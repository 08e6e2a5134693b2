#!/usr/bin/env bash
# The Python bridge beside its peers in one run: a trivial run against starting the interpreter
# alone (goal: within 1.2x of that plus 30 ms), and a 1,000,000-row frame returned as a table
# against pandas writing and reading the same frame as CSV (goal: within 2x).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$here/build}"
"$build/bench/bench_py_bridge" --benchmark_format=console
/usr/bin/python3 - <<'PY'
import io, time
import numpy, pandas as pd
n = 1000000
df = pd.DataFrame({'a': numpy.arange(n), 'b': numpy.arange(n) * 0.5})
start = time.perf_counter()
buf = io.StringIO()
df.to_csv(buf, index=False)
buf.seek(0)
pd.read_csv(buf)
print(f"pandas CSV write+read of the frame: {(time.perf_counter() - start) * 1000:.0f} ms")
PY
