#!/usr/bin/env bash
# Runs the DataTable benchmark and pandas on the same work, one after the other,
# prints each operation's best wall time, its CPU time on all threads and its
# peak memory on both sides, and checks that both sides' results agree.
# Needs a build configured with -DBRIMVALE_BENCH=ON (BUILD_DIR, default build/)
# and Debian's python3-pandas.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${BUILD_DIR:-$here/build}"
cmake --build "$build_dir" --target bench_datatable >/dev/null
ours="$(mktemp)"
peer="$(mktemp)"
trap 'rm -f "$ours" "$peer"' EXIT
# Both sides time single runs and keep each operation's best.
"$build_dir/bench/bench_datatable" 2>/dev/null >"$ours"
env -u OPENBLAS_CORETYPE -u OPENBLAS_L2_SIZE /usr/bin/python3 "$here/bench/datatable_pandas.py" >"$peer"
python3 - "$ours" "$peer" <<'PY'
import re, sys
ours, peer = {}, {}


def number(text):  # Google Benchmark writes counters with k and M suffixes
    scale = {"k": 1e3, "M": 1e6}.get(text[-1], 1)
    return float(text.rstrip("kM")) * scale


checks = ({}, {})
for line in open(sys.argv[1]):
    m = re.match(r"BM_(\w+)/.*_best\s+([\d.]+) ms.*cpu_ms=([\d.]+[kM]?)\s+peak_mb=([\d.]+[kM]?)", line)
    if m:
        ours[m.group(1)] = tuple(number(x) for x in m.group(2, 3, 4))
    elif line.startswith("check "):
        _, name, digest = line.split(maxsplit=2)
        checks[0][name] = digest.strip()
for line in open(sys.argv[2]):
    m = re.match(r"pandas (\w+)\s+([\d.]+) ms\s+cpu\s+([\d.]+) ms\s+peak\s+([\d.]+) MB", line)
    if m:
        peer[m.group(1)] = tuple(float(x) for x in m.group(2, 3, 4))
    elif line.startswith("check "):
        _, name, digest = line.split(maxsplit=2)
        checks[1][name] = digest.strip()
print(f"{'operation':<22}{'wall ms':>9}{'pandas':>9}{'ratio':>7}{'cpu ms':>9}{'pandas':>9}{'ratio':>7}{'peak MB':>9}{'pandas':>9}  result")
bad = 0
for name, (w, c, p) in ours.items():
    pw, pc, pp = peer.get(name, (float("nan"),) * 3)
    # Unnamed frames carry their positions as labels; compare rows and ids there.
    a, b = checks[0].get(name, "?"), checks[1].get(name, "?")
    if not name.endswith("Named") and name not in ("DropRowsByName", "SetRowNames") and not name.startswith("Transpose"):
        a, b = a.split(",first=")[0], b.split(",first=")[0]
    same = a == b
    bad += not same
    print(f"{name:<22}{w:9.1f}{pw:9.1f}{w / pw:7.2f}{c:9.1f}{pc:9.1f}{c / pc:7.2f}{p:9.1f}{pp:9.1f}  {'same' if same else 'DIFFERENT: ' + a + ' vs ' + b}")
print(f"agreement: {bad} of {len(ours)} differ" if bad else f"agreement: all {len(ours)} give the same results on the same input")
sys.exit(1 if bad else 0)
PY
