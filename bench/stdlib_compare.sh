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
. "$here/timing.sh"
printf "%-20s %9s %9s %8s %s\n" program go gointerp "x go" output
for src in "$here"/stdlib_programs/*.go; do
  name="$(basename "$src" .go)"
  cp "$src" "$work/$name.go"
  (cd "$work" && GO111MODULE=off go build -o "$work/$name" "$name.go")
  same="same"
  [ "$("$work/$name" 2>&1)" = "$("$gointerp" run "$src" 2>&1)" ] || same="DIFFERENT"
  tg=$(secs "$work/$name")
  ti=$(secs "$gointerp" run "$src")
  rg="-"
  [ "$ti" != fail ] && [ "$tg" != fail ] && rg=$(echo "scale=1; $ti / $tg" | bc)
  printf "%-20s %9s %9s %8s %s\n" "$name" "$(show "$tg")" "$(show "$ti")" "$rg" "$same"
done
