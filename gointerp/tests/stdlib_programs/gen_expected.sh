#!/usr/bin/env bash
# Writes NAME.out, NAME.err and NAME.exit for every NAME.go here from the real Go toolchain (go run),
# except programs marked "// expected: documentation" (their outputs follow the Go documentation).
set -u
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
cd "$here"
export GO111MODULE=off GOFLAGS= TZ=UTC
for src in *.go; do
  name="${src%.go}"
  # Programs of packages newer than this toolchain keep outputs written from the documentation.
  if head -1 "$src" | grep -q '^// expected: documentation'; then continue; fi
  timeout 120 go run "$src" >"$name.out" 2>"$name.err"
  code=$?
  # go run reports the program's non-zero status on its last line and exits 1 itself.
  status="$(sed -n 's/^exit status \([0-9]*\)$/\1/p' "$name.err" | tail -1)"
  sed -i '/^exit status [0-9]*$/d' "$name.err"
  echo "${status:-$code}" >"$name.exit"
done
