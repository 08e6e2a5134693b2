#!/usr/bin/env bash
# Image charts beside matplotlib (Agg) on the same input: a scatter of 1 million points and a
# 100-bin histogram of 10 million values, each saved as a 768 x 384 PNG. Both sides must produce
# images of the same size and the same bin counts. Needs a build configured with
# -DBRIMVALE_BENCH=ON (BUILD_DIR, default build/) and Debian's python3-matplotlib.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${BUILD_DIR:-$here/build}"
data="${BENCH_DATA:-$build_dir/bench-data}"
cmake --build "$build_dir" --target peer_gplot >/dev/null
/usr/bin/python3 "$here/bench/peer/make_inputs.py" "$data" floats normal_10m.f64 10000000 100 15 42
/usr/bin/python3 "$here/bench/peer/make_inputs.py" "$data" floats normal_2m.f64 2000000 0 1 7
exec env -u OPENBLAS_CORETYPE -u OPENBLAS_L2_SIZE /usr/bin/python3 "$here/bench/peer/compare.py" tasks --data "$data" \
  --ours "$build_dir/bench/peer_gplot" --peer "/usr/bin/python3 $here/bench/gplot_matplotlib.py" --peer-name matplotlib \
  scatter_1m_png histogram_10m_png
