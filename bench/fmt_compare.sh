#!/usr/bin/env bash
# Runs the fmt benchmark and the same calls in compiled Go, one after the other.
# Needs a build configured with -DBRIMVALE_BENCH=ON (BUILD_DIR, default build/) and Debian's golang-go.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${BUILD_DIR:-$here/build}"
cmake --build "$build_dir" --target bench_fmt >/dev/null
"$build_dir/bench/bench_fmt" --benchmark_min_time=0.3
GO111MODULE=off go run "$here/bench/fmt_go.go"
