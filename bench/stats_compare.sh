#!/usr/bin/env bash
# The statistics package beside scipy/statsmodels/numpy on the same 1,000,000-sample inputs
# (written once, read by both), results checked to agree before the times are shown; then the
# growth of Kendall's count with n. Needs a build configured with -DBRIMVALE_BENCH=ON (BUILD_DIR,
# default build/) and Debian's python3-scipy and python3-statsmodels.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${BUILD_DIR:-$here/build}"
data="${BENCH_DATA:-$build_dir/bench-data}/stats"
mkdir -p "$data"
cmake --build "$build_dir" --target peer_stats bench_stats >/dev/null
# The OpenBLAS core-type override slows a current numpy; it is not needed here.
peer="env -u OPENBLAS_CORETYPE -u OPENBLAS_L2_SIZE /usr/bin/python3 $here/bench/stats_scipy.py"
[ -f "$data/resp.bin" ] || $peer gen "$data"
status=0
/usr/bin/python3 "$here/bench/peer/compare.py" tasks --data "$data" --ours "$build_dir/bench/peer_stats" \
  --peer "$peer" --peer-name scipy \
  ttest_1samp ttest_ind ttest_welch ttest_rel anova_oneway pearson spearman kendall ols_10 pca_20 || status=$?
echo
echo "Kendall's count alone against n (n log n growth):"
BENCH_STATS_DIR="$data" "$build_dir/bench/bench_stats" 2>/dev/null | grep -E '^BM_|BigO|RMS'
exit $status
