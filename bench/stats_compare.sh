#!/usr/bin/env bash
# The statistics package beside scipy/statsmodels/numpy on the same 1,000,000-sample
# inputs, in one run: writes the inputs, checks that both sides agree, then times both.
# Needs a build configured with -DBRIMVALE_BENCH=ON (BUILD_DIR, default build/) and
# Debian's python3-scipy and python3-statsmodels.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${BUILD_DIR:-$here/build}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# The OpenBLAS core-type override slows a current numpy; it is not needed here.
py() { env -u OPENBLAS_CORETYPE -u OPENBLAS_L2_SIZE /usr/bin/python3 "$here/bench/stats_scipy.py" "$@"; }

cmake --build "$build_dir" --target bench_stats >/dev/null
py gen "$work"
py run "$work" >"$work/peer.txt"
BENCH_STATS_DIR="$work" "$build_dir/bench/bench_stats" --benchmark_format=json >"$work/ours.txt" 2>/dev/null

/usr/bin/python3 - "$work/ours.txt" "$work/peer.txt" <<'PY'
import json, math, sys
ours_text, peer_text = open(sys.argv[1]).read(), open(sys.argv[2]).read()
ours = {l.split()[1]: float(l.split()[2]) for l in ours_text.splitlines() if l.startswith("value ")}
peer = {l.split()[1]: float(l.split()[2]) for l in peer_text.splitlines() if l.startswith("value ")}
print("Agreement (relative difference; tolerance 1e-9):")
bad = 0
for k, p in peer.items():
    o = ours[k]
    d = abs(o - p) / max(abs(p), 1e-300)
    flag = "ok" if d <= 1e-9 else "DIFFERS"
    bad += flag != "ok"
    print(f"  {k:<15} ours {o:<24.16g} peer {p:<24.16g} {d:9.2e} {flag}")
bench = json.loads(ours_text[ours_text.index("{"):])
ms = {}
for b in bench["benchmarks"]:
    if b.get("run_type") == "aggregate":
        continue
    ms[b["name"].removeprefix("BM_").removesuffix("/real_time")] = b["real_time"]
peer_ms = {l.split()[1]: float(l.split()[2]) for l in peer_text.splitlines() if l.startswith("time ")}
print("\nTime per call (ms), 1,000,000 samples:")
print(f"  {'work':<16}{'ours':>10}{'peer':>10}{'ratio':>8}")
for k, p in peer_ms.items():
    o = ms[k]
    print(f"  {k:<16}{o:10.2f}{p:10.2f}{o / p:8.2f}")
print("\nKendall's count alone (ms) against n; n log n growth:")
for k, v in ms.items():
    if k.startswith("kendall_tau_n/") and k.split("/")[1].isdigit():
        n = int(k.split("/")[1])
        print(f"  n={n:<9} {v:9.3f}   per n·log2(n): {v * 1e6 / (n * math.log2(n)):.3f} ns")
sys.exit(1 if bad else 0)
PY
