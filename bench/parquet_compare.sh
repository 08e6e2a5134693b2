#!/usr/bin/env bash
# Runs the Parquet benchmark, then DuckDB's node package on the same file, one after the other.
# Needs a build configured with -DBRIMVALE_BENCH=ON (BUILD_DIR, default build/) and the oracle
# packages (scripts/setup.sh). Goals: reading and writing within 2x of DuckDB; the one-column read
# touching only that column's chunks; the filter within 2x of reading the column it uses.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${BUILD_DIR:-$here/build}"
cmake --build "$build_dir" --target bench_parquet >/dev/null
"$build_dir/bench/bench_parquet" 2>/dev/null | grep -E '^Benchmark|^BM_'
file="${TMPDIR:-/tmp}/bench_parquet_10m.parquet"
node "$here/platform/parquet/oracle/bench_duckdb.mjs" "$file"
rm -f "$file" "$file.duckdb.parquet"
