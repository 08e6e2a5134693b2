#!/usr/bin/env bash
# Runs the calculation language benchmark and pandas on the same work, one
# after the other. Needs a build configured with -DBRIMVALE_BENCH=ON
# (BUILD_DIR, default build/) and Debian's python3-pandas.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${BUILD_DIR:-$here/build}"
cmake --build "$build_dir" --target bench_ccl >/dev/null
"$build_dir/bench/bench_ccl" 2>/dev/null
env -u OPENBLAS_CORETYPE -u OPENBLAS_L2_SIZE /usr/bin/python3 "$here/bench/ccl_pandas.py"
