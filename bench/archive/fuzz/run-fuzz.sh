#!/bin/sh
# Builds the typed-stream reader fuzzer with clang++ and runs it for a bounded time, seeded
# from the committed corpus and the shared vectors (both read in place; the archive tests
# replay the corpus). Usage: run-fuzz.sh BUILD_DIR [SECONDS]
set -e
here=$(cd "$(dirname "$0")" && pwd)
build=$1
seconds=${2:-60}
vectors="$here/../../../../shared/formats/typedstream-vectors"
command -v clang++ >/dev/null || { echo "clang++ not found, fuzz run skipped"; exit 0; }
CXX=clang++ cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug >/dev/null
ninja -C "$build" -j3 archive_reader_fuzzer
corpus="$build/corpus"
mkdir -p "$corpus"
# New inputs go to the first folder only; the corpus and the vectors stay untouched.
exec "$build/archive_reader_fuzzer" -max_total_time="$seconds" -max_len=4096 -rss_limit_mb=2048 \
    -print_final_stats=1 "$corpus" "$here/corpus" "$vectors"
