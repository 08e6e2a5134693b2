#!/usr/bin/env bash
# Notebook Python cells beside their peer in one run: a 1,000,000-row table passed from a Go cell
# to a Python cell and back, against pandas writing and reading the same table as CSV (goal:
# within 2x).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$here/build}"
"$build/bench/bench_notebook_python" --benchmark_format=console
/usr/bin/python3 "$here/bench/pandas_csv_peer.py"
