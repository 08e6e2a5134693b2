#!/usr/bin/env bash
# LP file writing beside glpsol reading the same file: GenerateLPFile on a model of 100,000
# variables must take under 0.5 s and at most twice the time that glpsol needs to read the file
# (glpsol --check reads and checks the model without solving it). Needs a build configured with
# -DBRIMVALE_BENCH=ON (BUILD_DIR, default build/) and Debian's glpk-utils.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${BUILD_DIR:-$here/build}"
file="$(mktemp "${TMPDIR:-/tmp}/lp-bench.XXXXXX.lp")"
trap 'rm -f "$file"' EXIT

cmake --build "$build_dir" --target bench_lp >/dev/null
write_ms="$(LP_BENCH_FILE="$file" "$build_dir/bench/bench_lp" --benchmark_format=csv 2>/dev/null |
  awk -F, '/^"BM_GenerateLPFile100k/ { print $3 }')"
ls -l "$file"
best_read=""
for _ in 1 2 3; do
  start=$(date +%s%N)
  glpsol --lp "$file" --check >/dev/null
  end=$(date +%s%N)
  t=$(( (end - start) / 1000000 ))
  if [ -z "$best_read" ] || [ "$t" -lt "$best_read" ]; then best_read=$t; fi
done
awk -v w="$write_ms" -v r="$best_read" 'BEGIN {
  printf "GenerateLPFile: %.1f ms   glpsol read: %d ms   ratio: %.2f\n", w, r, w / r
  ok = 1
  if (w >= 500) { print "FAIL: writing takes 0.5 s or more"; ok = 0 }
  if (w > 2 * r) { print "FAIL: writing takes more than twice glpsol'"'"'s read"; ok = 0 }
  if (ok) print "OK"
  exit !ok
}'
