#!/usr/bin/env bash
# Builds and runs the RLE benchmark: the codec, its loops in memory, a plain copy, an fgetc/fputc
# codec and lz4 -1 on three 256 MiB files, rlesample's whole round trip on each against two plain
# copies, and rlesample's peak memory on 256 MiB and 1 GiB samples; then the ratios of the
# medians that the targets are stated in. The files are made on a memory file system (/dev/shm,
# else the temporary directory) and removed afterwards; they take about 6 GiB of memory while
# it runs. Extra arguments go to Google Benchmark, for instance --benchmark_filter=runs.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=tools/lib.sh
source tools/lib.sh

tools/install-dependencies.sh
build_preset ci rle_bench rlesample
make_work memory

build/ci/bench/rle_bench "$work" --benchmark_repetitions=5 \
    --benchmark_report_aggregates_only=true "$@" | tee "$work/results.txt"

# The medians, from lines such as "rle_compress/random/iterations:1/real_time_median  649 ms".
awk '
    function ratio(top, bottom) {
        if (!(top in median) || !(bottom in median) || median[bottom] == 0) {
            return "-"
        }
        return sprintf("%.2fx", median[top] / median[bottom])
    }
    function row(title, top, bottom,    k, line) {
        line = sprintf("%-30s", title)
        for (k = 1; k <= 3; ++k) {
            line = line sprintf("%-9s", ratio(top "/" kinds[k], bottom "/" kinds[k]))
        }
        print line
    }
    $1 ~ /_median$/ && $3 == "ms" {
        split($1, part, "/")
        median[part[1] "/" part[2]] = $2
    }
    END {
        split("random text runs", kinds, " ")
        print ""
        printf "%-30s%-9s%-9s%-9s\n", "ratio of median times", "random", "text", "runs"
        row("rle_compress / lz4 -1", "rle_compress", "lz4_compress")
        row("rle_decompress / lz4 -d", "rle_decompress", "lz4_decompress")
        row("rlesample / two plain copies", "rlesample_round_trip", "two_copies")
    }
' "$work/results.txt"
