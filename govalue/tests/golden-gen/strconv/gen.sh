#!/usr/bin/env bash
# Regenerates the strconv golden data and the printable-rune table with Debian's Go (golang-go).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
data=../../data/strconv
mkdir -p "$data"
export GO111MODULE=off
for gen in ftoa atof atoi quote utf8; do
  go run "${gen}_gen.go" common.go "$data"
done
go run isprint_gen.go > ../../../strconv_isprint_table.cpp
