#!/usr/bin/env bash
# CSV to workbook and back beside openpyxl, on the same 200,000 x 10 inputs (generated once into
# the data folder, read by both), results checked equal. Needs a build configured with
# -DBRIMVALE_BENCH=ON (BUILD_DIR, default build/) and Debian's python3-openpyxl.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${BUILD_DIR:-$here/build}"
data="${BENCH_DATA:-$build_dir/bench-data}/csvxl"
mkdir -p "$data"
cmake --build "$build_dir" --target peer_csvxl >/dev/null
/usr/bin/python3 "$here/bench/peer/make_inputs.py" "$data" rows_csv rows.csv 200000 10
/usr/bin/python3 "$here/bench/peer/make_inputs.py" "$data" rows_xlsx rows.xlsx 200000 10
exec /usr/bin/python3 "$here/bench/peer/compare.py" tasks --data "$data" --ours "$build_dir/bench/peer_csvxl" \
  --peer "/usr/bin/python3 $here/bench/csvxl_openpyxl.py" --peer-name openpyxl csv_to_excel excel_to_csv
