#!/usr/bin/env bash
# Builds a Go peer program together with the Go side of the task protocol.
# usage: build_go_peer.sh SOURCE.go OUTPUT
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp "$1" "$work/main.go"
cp "$here/peer_task.go" "$work/peer_task.go"
(cd "$work" && GO111MODULE=off go build -o prog main.go peer_task.go)
mv "$work/prog" "$2"
