#!/usr/bin/env bash
# Notebook Python cells beside their peer in one run: a 1,000,000-row table passed from a Go cell
# to a Python cell and back, against pandas writing and reading the same table as CSV (goal:
# within 2x).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$here/build}"
"$build/bench/bench_notebook_python" --benchmark_format=console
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
print(f"pandas CSV write+read of the table: {(time.perf_counter() - start) * 1000:.0f} ms")
PY
