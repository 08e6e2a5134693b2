#!/usr/bin/env bash
# Notebook Python cells beside their peer in one run: a 1,000,000-row table passed from a Go cell
# to a Python cell and back, against pandas writing and reading the same table as CSV (goal:
# within 2x); results checked equal. Needs a build configured with -DBRIMVALE_BENCH=ON (BUILD_DIR,
# default build/) and Debian's python3-pandas.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${BUILD_DIR:-$here/build}"
data="$(mktemp -d "${TMPDIR:-/tmp}/nbpy-bench.XXXXXX")"
trap 'rm -rf "$data"' EXIT
cmake --build "$build_dir" --target peer_notebook_python >/dev/null
exec /usr/bin/python3 "$here/bench/peer/compare.py" tasks --data "$data" \
  --ours "$build_dir/bench/peer_notebook_python" --peer "/usr/bin/python3 $here/bench/py_pandas.py" \
  --peer-name pandas million_row_table_round_trip
