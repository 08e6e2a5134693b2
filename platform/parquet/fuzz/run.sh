#!/usr/bin/env bash
# Fuzzes the Parquet reader with libFuzzer (clang, address and undefined-behaviour sanitizers),
# starting from the test fixtures. SECONDS_TO_RUN (default 180) bounds the run.
#   bash platform/parquet/fuzz/run.sh
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)"
out="${TMPDIR:-/tmp}/parquet-fuzz"
mkdir -p "$out/corpus"
cp "$here"/platform/parquet/tests/data/*.parquet "$out/corpus/"
clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -I "$here" \
  "$here"/platform/parquet/fuzz/reader_fuzzer.cpp "$here"/platform/parquet/{thrift_compact,metadata,codecs,column,encodings,reader}.cpp \
  $(pkg-config --libs snappy libzstd zlib liblz4 libbrotlidec libbrotlienc) -o "$out/reader_fuzzer"
"$out/reader_fuzzer" -max_total_time="${SECONDS_TO_RUN:-180}" -rss_limit_mb=4096 -max_len=262144 "$out/corpus"
