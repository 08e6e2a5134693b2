#!/usr/bin/env bash
# Regenerates govalue/tests/data/time/ with Debian's Go (golang-go); tests only read the output.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
out="$here/../../data/time"
mkdir -p "$out"
cd "$here"
# Zones come from the copies beside the data (Debian tzdata 2025b), so that a newer tzdata
# on the machine does not change the expected outputs.
export GO111MODULE=off TZ=UTC ZONEINFO="$out/zoneinfo"
go run duration.go > "$out/duration.txt"
go run format.go common.go > "$out/format.txt"
go run parse.go common.go > "$out/parse.txt"
go run zones.go common.go > "$out/zones.txt"
go run calendar.go common.go > "$out/calendar.txt"
