#!/usr/bin/env bash
# DataList statistics and sorts beside numpy on the same 10 million float64 values (generated once
# into the data folder, read by both). Needs a build configured with -DBRIMVALE_BENCH=ON
# (BUILD_DIR, default build/) and Debian's python3-numpy and python3-scipy.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${BUILD_DIR:-$here/build}"
data="${BENCH_DATA:-$build_dir/bench-data}"
cmake --build "$build_dir" --target peer_datalist >/dev/null
/usr/bin/python3 "$here/bench/peer/make_inputs.py" "$data" floats normal_10m.f64 10000000 100 15 42
# The OpenBLAS core-type override slows a current numpy; it is not needed for these kernels.
exec env -u OPENBLAS_CORETYPE -u OPENBLAS_L2_SIZE /usr/bin/python3 "$here/bench/peer/compare.py" tasks --data "$data" \
  --ours "$build_dir/bench/peer_datalist" --peer "/usr/bin/python3 $here/bench/datalist_numpy.py" --peer-name numpy \
  --rel-tol 1e-9 sum mean var stdev median sort rank
