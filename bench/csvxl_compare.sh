#!/usr/bin/env bash
# Runs the csvxl benchmark, then openpyxl doing the same conversions, one after the other.
# Needs a build configured with -DBRIMVALE_BENCH=ON (BUILD_DIR, default build/) and Debian's python3-openpyxl.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${BUILD_DIR:-$here/build}"
cmake --build "$build_dir" --target bench_csvxl >/dev/null
"$build_dir/bench/bench_csvxl" 2>/dev/null | grep -E '^Benchmark|^BM_'
/usr/bin/python3 "$here/bench/csvxl_openpyxl.py"
