#!/usr/bin/env bash
# The calculation language beside pandas on the same 10 million rows (generated once into the data
# folder, read by both). Needs a build configured with -DBRIMVALE_BENCH=ON (BUILD_DIR, default
# build/) and Debian's python3-pandas.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${BUILD_DIR:-$here/build}"
data="${BENCH_DATA:-$build_dir/bench-data}"
cmake --build "$build_dir" --target peer_ccl >/dev/null
/usr/bin/python3 "$here/bench/peer/make_inputs.py" "$data" floats normal01_a_10m.f64 10000000 0 1 1
/usr/bin/python3 "$here/bench/peer/make_inputs.py" "$data" floats normal01_b_10m.f64 10000000 0 1 2
tasks=()
for expr in linear condition aggregate aggregate_of_expression previous_row; do tasks+=("evaluate_$expr" "edit_column_$expr"); done
# A sum over 10 million values depends on the order of additions: results agree to 1e-9.
exec env -u OPENBLAS_CORETYPE -u OPENBLAS_L2_SIZE /usr/bin/python3 "$here/bench/peer/compare.py" tasks --data "$data" \
  --ours "$build_dir/bench/peer_ccl" --peer "/usr/bin/python3 $here/bench/ccl_pandas.py" --peer-name pandas \
  "${tasks[@]}"
