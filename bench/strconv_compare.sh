#!/usr/bin/env bash
# FormatFloat and ParseFloat beside Go's strconv on the same 4,096 numbers of two kinds (generated
# once into the data folder, read by both), results checked equal.
# Needs a build configured with -DBRIMVALE_BENCH=ON (BUILD_DIR, default build/) and Debian's golang-go.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${BUILD_DIR:-$here/build}"
data="${BENCH_DATA:-$build_dir/bench-data}"
cmake --build "$build_dir" --target peer_strconv >/dev/null
/usr/bin/python3 "$here/bench/peer/make_inputs.py" "$data" any_bits any_bits.f64 4096 1
/usr/bin/python3 "$here/bench/peer/make_inputs.py" "$data" data_like data_like.f64 4096 2
bash "$here/bench/peer/build_go_peer.sh" "$here/bench/strconv_go.go" "$build_dir/bench/go_strconv"
exec /usr/bin/python3 "$here/bench/peer/compare.py" tasks --data "$data" --ours "$build_dir/bench/peer_strconv" \
  --peer "$build_dir/bench/go_strconv" --peer-name go \
  format_shortest_any_bits format_shortest_data_like format_fixed2_data_like format_exp6_any_bits \
  parse_shortest_any_bits parse_data_like parse32_data_like
