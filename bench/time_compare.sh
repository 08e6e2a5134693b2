#!/usr/bin/env bash
# The time layer beside Go's time package, the same calls on both sides, results checked equal.
# Needs a build configured with -DBRIMVALE_BENCH=ON (BUILD_DIR, default build/) and Debian's golang-go.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${BUILD_DIR:-$here/build}"
cmake --build "$build_dir" --target peer_time >/dev/null
bash "$here/bench/peer/build_go_peer.sh" "$here/bench/time_go.go" "$build_dir/bench/go_time"
exec /usr/bin/python3 "$here/bench/peer/compare.py" tasks --data . --ours "$build_dir/bench/peer_time" \
  --peer "$build_dir/bench/go_time" --peer-name go \
  format_rfc3339nano time_string parse_rfc3339 parse_date_only date_in_zone_2024 date_in_zone_2124 fields \
  duration_string parse_duration now
