#!/usr/bin/env bash
# Runs the DataTable benchmark and pandas on the same work, one after the other.
# Needs a build configured with -DBRIMVALE_BENCH=ON (BUILD_DIR, default build/)
# and Debian's python3-pandas.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${BUILD_DIR:-$here/build}"
cmake --build "$build_dir" --target bench_datatable >/dev/null
# Both sides time single runs and keep each operation's best.
"$build_dir/bench/bench_datatable" 2>/dev/null | grep -E '^Benchmark|_best'
env -u OPENBLAS_CORETYPE -u OPENBLAS_L2_SIZE /usr/bin/python3 "$here/bench/datatable_pandas.py"
