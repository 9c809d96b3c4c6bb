#!/usr/bin/env bash
# Builds the libFuzzer target for the archive reader with clang:
#   tests/data/archive/fuzz/build-fuzzer.sh [OUT]     (default build/fuzz/archive_fuzzer)
#   build/fuzz/archive_fuzzer -max_total_time=60 CORPUS_DIR
set -euo pipefail
root=$(cd "$(dirname "$0")/../../../.." && pwd)
out=${1:-$root/build/fuzz/archive_fuzzer}
if ! command -v clang++ >/dev/null; then
  echo "clang++ not found; the archive fuzzer needs clang" >&2
  exit 1
fi
mkdir -p "$(dirname "$out")"
clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -I"$root/src" \
  "$root"/src/data/archive/{Archive,ArchiveFormat,ArchiveLz,ArchiveHuffman,ArchiveStream,ArchiveSettings}.cpp \
  "$root/tests/data/archive/fuzz/ArchiveFuzzer.cpp" \
  -lz -o "$out"
echo "$out"
