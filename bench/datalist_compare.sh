#!/usr/bin/env bash
# Runs the DataList benchmark and numpy on the same work, one after the other.
# Needs a build configured with -DBRIMVALE_BENCH=ON (BUILD_DIR, default build/)
# and Debian's python3-numpy and python3-scipy.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${BUILD_DIR:-$here/build}"
cmake --build "$build_dir" --target bench_datalist >/dev/null
"$build_dir/bench/bench_datalist" 2>/dev/null
# The OpenBLAS core-type override slows a current numpy; it is not needed for these kernels.
env -u OPENBLAS_CORETYPE -u OPENBLAS_L2_SIZE /usr/bin/python3 "$here/bench/datalist_numpy.py"
