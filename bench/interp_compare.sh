#!/usr/bin/env bash
# Times the interpreter against compiled Go and yaegi on the programs in bench/interp_programs, in one run.
# usage: [RUNS=n] bench/interp_compare.sh [GOINTERP] [YAEGI]
# Needs Debian's golang-go; yaegi is built from golang-github-traefik-yaegi-dev when not given.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
gointerp="${1:-$here/../build/bin/gointerp}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
yaegi="${2:-}"
if [ -z "$yaegi" ]; then
  yaegi="$work/yaegi"
  (cd "$work" && GOPATH=/usr/share/gocode GO111MODULE=off GOFLAGS= CGO_ENABLED=0 go build -o "$yaegi" github.com/traefik/yaegi/cmd/yaegi) || yaegi=""
fi
. "$here/timing.sh"
printf "%-14s %9s %9s %9s %8s %8s\n" program go gointerp yaegi "x go" "x yaegi"
for src in "$here"/interp_programs/*.go; do
  name="$(basename "$src" .go)"
  cp "$src" "$work/$name.go"
  (cd "$work" && GO111MODULE=off go build -o "$work/$name" "$name.go")
  tg=$(secs "$work/$name")
  ti=$(secs "$gointerp" run "$src")
  ty="-"
  [ -n "$yaegi" ] && ty=$(secs "$yaegi" run "$src")
  rg="-"
  [ "$ti" != fail ] && [ "$tg" != fail ] && rg=$(echo "scale=1; $ti / $tg" | bc)
  ry="-"
  [ "$ty" != "-" ] && [ "$ty" != fail ] && [ "$ti" != fail ] && ry=$(echo "scale=2; $ti / $ty" | bc)
  printf "%-14s %9s %9s %9s %8s %8s\n" "$name" "$(show "$tg")" "$(show "$ti")" "$(show "$ty")" "$rg" "$ry"
done
