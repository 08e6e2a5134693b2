#!/usr/bin/env bash
# Times `gointerp parse` over Go's standard library beside go/parser on the same files.
# Needs golang-go (benchmark reference only) and a built gointerp: BUILD_DIR defaults to build/.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${BUILD_DIR:-$here/build}"
gointerp="$build_dir/bin/gointerp"
goroot_src="${GOROOT_SRC:-/usr/share/go-1.19/src}"
runs="${RUNS:-5}"

[ -x "$gointerp" ] || { echo "missing $gointerp: build first (scripts/build.sh)" >&2; exit 1; }
command -v go >/dev/null || { echo "missing go: apt-get install golang-go" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
find "$goroot_src" -name testdata -prune -o -name '*.go' -type f -print | sort > "$work/files"
bytes=$(xargs cat < "$work/files" | wc -c)
echo "corpus: $(wc -l < "$work/files") files, $((bytes / 1024 / 1024)) MB from $goroot_src"

(cd "$work" && GO111MODULE=off go build -o goparser "$here/bench/parse_goparser.go")
xargs cat < "$work/files" > /dev/null  # warm the page cache

# Both parsers must find syntax errors in the same files (normally none) before they are timed.
error_files() { grep -oE '^[^:]+\.go:[0-9]+' | sed -E 's/:[0-9]+$//' | sort -u; }
ours_errors=$(xargs -a "$work/files" "$gointerp" parse 2>&1 | error_files || true)
go_errors=$("$work/goparser" < "$work/files" 2>&1 | error_files || true)

measure() { /usr/bin/python3 "$here/bench/peer/compare.py" measure --runs "$runs" -- "$@"; }
# A corpus file with a syntax error makes a parser exit non-zero: time with "|| true" then.
ours=$(measure sh -c "xargs -a '$work/files' '$gointerp' parse >/dev/null 2>&1 || true")
go_full=$(measure sh -c "'$work/goparser' < '$work/files' >/dev/null 2>&1 || true")
go_skip=$(measure sh -c "'$work/goparser' -skip-resolution < '$work/files' >/dev/null 2>&1 || true")

printf '%-44s %8s %8s %8s\n' "parser (comments, all errors), best of $runs" "wall s" "cpu s" "peak MB"
printf '%-44s %8s %8s %8s\n' "gointerp parse" $ours
printf '%-44s %8s %8s %8s\n' "go/parser" $go_full
printf '%-44s %8s %8s %8s\n' "go/parser, no object resolution" $go_skip
if [ "$ours_errors" = "$go_errors" ]; then
  echo "agreement: both parsers report syntax errors in the same $(printf '%s' "$ours_errors" | grep -c . || true) files"
else
  echo "agreement: the parsers differ on which files have syntax errors:"
  diff <(echo "$ours_errors") <(echo "$go_errors") || true
  exit 1
fi
