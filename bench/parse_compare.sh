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

# Wall time of one command, in milliseconds.
time_ms() {
  local start end
  start=$(date +%s%N)
  "$@" > /dev/null 2>&1 || { echo "command failed: $*" >&2; exit 1; }
  end=$(date +%s%N)
  echo $(((end - start) / 1000000))
}

best() { sort -n | head -1; }

ours=$(for _ in $(seq "$runs"); do time_ms xargs -a "$work/files" "$gointerp" parse; done | best)
go_full=$(for _ in $(seq "$runs"); do time_ms sh -c "'$work/goparser' < '$work/files'"; done | best)
go_skip=$(for _ in $(seq "$runs"); do time_ms sh -c "'$work/goparser' -skip-resolution < '$work/files'"; done | best)

printf '%-44s %8s\n' "parser (comments, all errors), best of $runs" "ms"
printf '%-44s %8d\n' "gointerp parse" "$ours"
printf '%-44s %8d\n' "go/parser" "$go_full"
printf '%-44s %8d\n' "go/parser, no object resolution" "$go_skip"
