#!/usr/bin/env bash
# Runs the strconv benchmark and Go's strconv on the same inputs, one after the other.
# Needs a build configured with -DBRIMVALE_BENCH=ON (BUILD_DIR, default build/) and Debian's golang-go.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${BUILD_DIR:-$here/build}"
cmake --build "$build_dir" --target bench_strconv >/dev/null
"$build_dir/bench/bench_strconv" --benchmark_min_time=0.3
GO111MODULE=off go run "$here/bench/strconv_go.go"
