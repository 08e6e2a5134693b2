#!/usr/bin/env bash
# Runs the XLSX benchmark, then openpyxl and pandas.read_excel on the same sheet, one after the other.
# Needs a build configured with -DBRIMVALE_BENCH=ON (BUILD_DIR, default build/) and Debian's
# python3-openpyxl and python3-pandas. Goals: reading 10x faster than openpyxl, writing 5x.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${BUILD_DIR:-$here/build}"
cmake --build "$build_dir" --target bench_xlsx >/dev/null
"$build_dir/bench/bench_xlsx" 2>/dev/null | grep -E '^Benchmark|^BM_'
/usr/bin/python3 "$here/bench/xlsx_openpyxl.py"
