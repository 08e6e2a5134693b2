#!/usr/bin/env bash
# Table input/output beside pandas on the same files (generated once, read by both), one task per
# process so each peak memory is the task's own: read a CSV of mixed columns (10 million rows, about
# 1 GB) and write it back; read a JSON array of records (about 100 MB) and write it back; results
# checked equal. Needs a build configured with -DBRIMVALE_BENCH=ON (BUILD_DIR, default build/) and
# Debian's python3-pandas. TABLEIO_ROWS and TABLEIO_JSON_ROWS shrink the files.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${BUILD_DIR:-$here/build}"
rows="${TABLEIO_ROWS:-10000000}"
json_rows="${TABLEIO_JSON_ROWS:-450000}"
data="$(mktemp -d "${TMPDIR:-/tmp}/tableio-bench.XXXXXX")"
trap 'rm -rf "$data"' EXIT

cmake --build "$build_dir" --target peer_tableio >/dev/null
/usr/bin/python3 "$here/bench/tableio_data.py" "$data" "$rows" "$json_rows"
exec /usr/bin/python3 "$here/bench/peer/compare.py" tasks --data "$data" --ours "$build_dir/bench/peer_tableio" \
  --peer "/usr/bin/python3 $here/bench/tableio_pandas.py" --peer-name pandas read_csv write_csv read_json write_json
