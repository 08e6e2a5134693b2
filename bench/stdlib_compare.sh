#!/usr/bin/env bash
# Times the interpreter against compiled Go on the standard-library programs in
# bench/stdlib_programs (regexp, strings/bytes, sort.Slice, encoding/json, encoding/csv,
# sha256 and gzip of 100 MB), in one run; both must print the same output.
# usage: [RUNS=n] bench/stdlib_compare.sh [GOINTERP]
# Needs Debian's golang-go.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
gointerp="${1:-$here/../build/bin/gointerp}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
for src in "$here"/stdlib_programs/*.go; do
  name="$(basename "$src" .go)"
  cp "$src" "$work/$name.go"
  (cd "$work" && GO111MODULE=off go build -o "$work/$name" "$name.go")
done
exec /usr/bin/python3 "$here/peer/compare.py" programs --side go "$work/{stem}" --side gointerp "$gointerp run {}" \
  "$here"/stdlib_programs/*.go
