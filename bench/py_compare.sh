#!/usr/bin/env bash
# The Python bridge beside its peers in one run: a trivial run against starting the interpreter
# alone (goal: within 1.2x of that plus 30 ms), and a 1,000,000-row frame returned as a table
# against pandas writing and reading the same frame as CSV (goal: within 2x); results checked equal.
# Needs a build configured with -DBRIMVALE_BENCH=ON (BUILD_DIR, default build/) and Debian's
# python3-pandas.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${BUILD_DIR:-$here/build}"
data="$(mktemp -d "${TMPDIR:-/tmp}/py-bench.XXXXXX")"
trap 'rm -rf "$data"' EXIT
cmake --build "$build_dir" --target peer_py_bridge >/dev/null
exec /usr/bin/python3 "$here/bench/peer/compare.py" tasks --data "$data" --ours "$build_dir/bench/peer_py_bridge" \
  --peer "/usr/bin/python3 $here/bench/py_pandas.py" --peer-name python trivial_run million_row_frame
