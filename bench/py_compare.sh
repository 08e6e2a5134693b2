#!/usr/bin/env bash
# The Python bridge beside its peers in one run: a trivial run against starting the interpreter
# alone (goal: within 1.2x of that plus 30 ms), and a 1,000,000-row frame returned as a table
# against pandas writing and reading the same frame as CSV (goal: within 2x).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$here/build}"
"$build/bench/bench_py_bridge" --benchmark_format=console
/usr/bin/python3 "$here/bench/pandas_csv_peer.py"
