#!/usr/bin/env bash
# LP file writing beside glpsol reading the same file: GenerateLPFile on a model of 100,000
# variables must take under 0.5 s and at most twice the time that glpsol needs to read the file
# (glpsol --check reads and checks the model without solving it); glpsol must report the model's
# size. Needs a build configured with -DBRIMVALE_BENCH=ON (BUILD_DIR, default build/) and Debian's
# glpk-utils.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${BUILD_DIR:-$here/build}"
data="$(mktemp -d "${TMPDIR:-/tmp}/lp-bench.XXXXXX")"
trap 'rm -rf "$data"' EXIT
cmake --build "$build_dir" --target peer_lp >/dev/null
exec /usr/bin/python3 "$here/bench/peer/compare.py" tasks --data "$data" --ours "$build_dir/bench/peer_lp" \
  --peer "/usr/bin/python3 $here/bench/lp_glpsol.py" --peer-name glpsol lp_file_100k
