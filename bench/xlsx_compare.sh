#!/usr/bin/env bash
# The XLSX layer beside openpyxl (write, read) and pandas.read_excel (read) on the same 200,000 x 10
# sheet (generated once into the data folder, read by all), results checked equal. Needs a build
# configured with -DBRIMVALE_BENCH=ON (BUILD_DIR, default build/) and Debian's python3-openpyxl and
# python3-pandas. Goals: reading 10x faster than openpyxl, writing 5x.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${BUILD_DIR:-$here/build}"
data="${BENCH_DATA:-$build_dir/bench-data}/csvxl"
mkdir -p "$data"
cmake --build "$build_dir" --target peer_xlsx >/dev/null
/usr/bin/python3 "$here/bench/peer/make_inputs.py" "$data" rows_xlsx rows.xlsx 200000 10
compare() { /usr/bin/python3 "$here/bench/peer/compare.py" tasks --data "$data" --ours "$build_dir/bench/peer_xlsx" "$@"; }
status=0
compare --peer "/usr/bin/python3 $here/bench/xlsx_openpyxl.py" --peer-name openpyxl write_sheet read_sheet || status=$?
compare --peer "env XLSX_PEER=pandas /usr/bin/python3 $here/bench/xlsx_openpyxl.py" --peer-name pandas read_sheet || status=$?
exit $status
