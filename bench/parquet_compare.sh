#!/usr/bin/env bash
# Parquet through the library beside DuckDB's node package on the same 10M-row file (written once by
# DuckDB into the data folder), results checked equal; then the one-column read's bytes check.
# Needs a build configured with -DBRIMVALE_BENCH=ON (BUILD_DIR, default build/) and the oracle
# packages (scripts/setup.sh). Goals: reading and writing within 2x of DuckDB; the one-column read
# touching only that column's chunks; the filter within 2x of reading the column it uses.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${BUILD_DIR:-$here/build}"
data="${BENCH_DATA:-$build_dir/bench-data}/parquet"
mkdir -p "$data"
cmake --build "$build_dir" --target peer_parquet bench_parquet >/dev/null
peer="node $here/platform/parquet/oracle/bench_duckdb.mjs"
$peer input "$data"
status=0
/usr/bin/python3 "$here/bench/peer/compare.py" tasks --data "$data" --ours "$build_dir/bench/peer_parquet" \
  --peer "$peer" --peer-name duckdb read_all read_one_column filter_one_column write || status=$?
"$build_dir/bench/bench_parquet" 2>/dev/null | grep -E '^BM_'
rm -f "$data"/*_written.parquet
exit $status
