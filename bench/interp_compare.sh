#!/usr/bin/env bash
# Times the interpreter against compiled Go and yaegi on the programs in bench/interp_programs, in
# one run; every side must print what compiled Go prints.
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
for src in "$here"/interp_programs/*.go; do
  name="$(basename "$src" .go)"
  cp "$src" "$work/$name.go"
  (cd "$work" && GO111MODULE=off go build -o "$work/$name" "$name.go")
done
sides=(--side go "$work/{stem}" --side gointerp "$gointerp run {}")
[ -n "$yaegi" ] && sides+=(--side yaegi "$yaegi run {}")
exec /usr/bin/python3 "$here/peer/compare.py" programs "${sides[@]}" "$here"/interp_programs/*.go
