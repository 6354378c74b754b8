#!/usr/bin/env bash
# Builds and runs the RLE benchmark: the codec, a plain copy, an fgetc/fputc codec and lz4 -1 on
# three 256 MiB files, and rlesample's peak memory on 256 MiB and 1 GiB samples. The files are
# made on a memory file system (/dev/shm, else the temporary directory) and removed afterwards;
# they take about 5 GiB of memory while it runs. Extra arguments go to Google Benchmark, for
# instance --benchmark_filter=runs.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-dependencies.sh
cmake --preset ci >/dev/null
cmake --build --preset ci --target rle_bench rlesample

if [ -d /dev/shm ]; then
    directory=$(mktemp -d /dev/shm/rle-bench-XXXXXX)
else
    directory=$(mktemp -d -t rle-bench-XXXXXX)
fi
trap 'rm -rf "$directory"' EXIT

build/ci/bench/rle_bench "$directory" --benchmark_repetitions=5 \
    --benchmark_report_aggregates_only=true "$@"
