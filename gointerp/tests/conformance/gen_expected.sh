#!/usr/bin/env bash
# Produces the expected outputs of the conformance programs with Debian's Go toolchain (go run).
# Writes NAME.out (stdout), NAME.err (stderr without go run's "exit status" line) and NAME.exit.
# Programs marked with NAME.go122 hold hand-written expectations (newer language rules): skipped here.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
for src in "$here"/programs/*.go; do
  name="${src%.go}"
  [ -f "$name.go122" ] && continue
  cp "$src" "$work/prog.go"
  set +e
  (cd "$work" && GO111MODULE=off GOFLAGS= timeout 60 go run prog.go >"$work/out" 2>"$work/err")
  code=$?
  set -e
  # go run reports the program's own status as "exit status N"; build failures keep go's code.
  status="$(grep -o '^exit status [0-9]*$' "$work/err" | tail -1 | grep -o '[0-9]*$' || true)"
  [ -n "$status" ] && code="$status"
  grep -v '^exit status [0-9]*$' "$work/err" | sed "s#$work/##g" >"$name.err" || true
  cp "$work/out" "$name.out"
  echo "$code" >"$name.exit"
done
