#!/usr/bin/env bash
# Measures scrolldemo-frames writing PNGs: 600 frames (seed 1, frames 0..599) into a memory
# file system (/dev/shm, else the temporary directory), timed by /usr/bin/time, 5 runs, the
# median in frames a second. With a git REVISION it builds that revision's renderer in a
# temporary worktree and measures it the same way, for the ratio; the files of both must
# decode to the same pixels, which it checks on frames 0, 299 and 599.
#
#   tools/bench-frames.sh [REVISION]
set -euo pipefail
cd "$(dirname "$0")/.."

frames=0..599
frame_count=600
runs=5

# shellcheck source=tools/lib.sh
source tools/lib.sh
build_release scrolldemo-frames
make_work memory
remove_revision_tree() {
    [ -z "${revision_tree:-}" ] || git worktree remove --force "$revision_tree"
}
exit_hooks+=(remove_revision_tree)

# Prints the median frames a second of `runs` runs of the renderer $1, leaving its last
# frames in $2.
median_rate() {
    local renderer=$1 out=$2 run seconds
    for run in $(seq "$runs"); do
        rm -rf "$out"
        seconds=$( { /usr/bin/time -f %e "$renderer" -C assets --seed 1 --out "$out" "$frames" \
            2>&1 >/dev/null; } | tail -n 1)
        awk -v s="$seconds" -v n="$frame_count" 'BEGIN { printf "%.1f\n", n / s }'
    done | sort -n | awk '{ rate[NR] = $1 } END { print rate[int((NR + 1) / 2)] }'
}

echo "machine: $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
current=$(median_rate build/release/programs/scrolldemo-frames/scrolldemo-frames "$work/current")
echo "this tree: $current PNG frames/s (median of $runs runs of $frame_count)"

if [ $# -ge 1 ]; then
    revision_tree=$work/revision-tree
    git worktree add --detach "$revision_tree" "$1" >/dev/null 2>&1
    (cd "$revision_tree" && build_release scrolldemo-frames)
    older=$(median_rate "$revision_tree/build/release/programs/scrolldemo-frames/scrolldemo-frames" "$work/older")
    echo "$1: $older PNG frames/s (median of $runs runs of $frame_count)"
    awk -v a="$current" -v b="$older" 'BEGIN { printf "ratio: %.1fx\n", a / b }'
    # The same pixels: PNG to raw RGB with FFmpeg, compared byte for byte.
    for frame in 000000 000299 000599; do
        for tree in current older; do
            ffmpeg -v error -i "$work/$tree/frame-$frame.png" -f rawvideo -pix_fmt rgb24 \
                "$work/$tree-$frame.rgb"
        done
        cmp "$work/current-$frame.rgb" "$work/older-$frame.rgb"
    done
    echo "frames 0, 299 and 599 decode to the same pixels"
fi
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
