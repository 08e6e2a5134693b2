#!/usr/bin/env bash
# Go-exact fmt printing beside compiled Go, the same calls on both sides, results checked equal.
# Needs a build configured with -DBRIMVALE_BENCH=ON (BUILD_DIR, default build/) and Debian's golang-go.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${BUILD_DIR:-$here/build}"
cmake --build "$build_dir" --target peer_fmt >/dev/null
bash "$here/bench/peer/build_go_peer.sh" "$here/bench/fmt_go.go" "$build_dir/bench/go_fmt"
exec /usr/bin/python3 "$here/bench/peer/compare.py" tasks --data . --ours "$build_dir/bench/peer_fmt" \
  --peer "$build_dir/bench/go_fmt" --peer-name go \
  sprintf_int sprintf_float sprintf_string sprintf_mixed sprintf_slice sprintf_record
