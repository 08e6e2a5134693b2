#!/usr/bin/env bash
# Runs the time benchmark and Go's time package on the same work, one after the other.
# Needs a build configured with -DBRIMVALE_BENCH=ON (BUILD_DIR, default build/) and Debian's golang-go.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${BUILD_DIR:-$here/build}"
cmake --build "$build_dir" --target bench_time >/dev/null
"$build_dir/bench/bench_time" --benchmark_min_time=0.3
GO111MODULE=off go run "$here/bench/time_go.go"
