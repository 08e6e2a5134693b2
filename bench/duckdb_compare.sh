#!/usr/bin/env bash
# Table reading and joining beside DuckDB (its npm package, installed by scripts/setup.sh), with DuckDB's
# threads at their default (all cores) and at 1: a 10-million-row CSV of 4 numeric columns (generated
# once into the data folder, about 370 MB) and a 1,000,000 x 100,000 join on an integer key. Needs a build
# configured with -DBRIMVALE_BENCH=ON (BUILD_DIR, default build/).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${BUILD_DIR:-$here/build}"
data="${BENCH_DATA:-$build_dir/bench-data}"
peer="$here/bench/duckdb_peer"
cmake --build "$build_dir" --target peer_tables >/dev/null
mkdir -p "$data"
[[ -s "$data/numeric_10m.csv" ]] || node "$peer/peer.mjs" --generate "$data" 10000000
status=0
for threads in default 1; do
  echo "DuckDB threads: $threads"
  /usr/bin/python3 "$here/bench/peer/compare.py" tasks --data "$data" --ours "$build_dir/bench/peer_tables" \
    --peer "node $peer/peer.mjs --threads $threads" --peer-name duckdb --rel-tol 1e-9 read_csv join || status=1
done
exit $status
