#!/usr/bin/env bash
# Measures scrolldemo-frames writing PNGs: 600 frames (seed 1, frames 0..599) into a memory
# file system (/dev/shm, else the temporary directory), timed by /usr/bin/time, 5 runs, the
# median in frames a second. With a git REVISION it builds that revision's renderer in a
# temporary worktree and measures it the same way, for the ratio; the files of both must
# decode to the same pixels, which it checks on frames 0, 299 and 599. Then it times this
# tree's --stream of frames 1..2000 into /dev/null against drawing the same frames alone
# (--stream 2000: one frame written), 5 runs each in turn, with the medians.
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
    local renderer=$1 out=$2 seconds
    for _ in $(seq "$runs"); do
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
# Prints the seconds of one run of this tree's renderer with arguments "$@", standard output
# into /dev/null.
seconds_of() {
    { /usr/bin/time -f %e build/release/programs/scrolldemo-frames/scrolldemo-frames \
        -C assets --seed 1 "$@" 2>&1 >/dev/null; } | tail -n 1
}
# The two kinds of run alternate, so that both see the same load.
for _ in $(seq "$runs"); do
    echo "streamed $(seconds_of --stream 1..2000)"
    echo "drawn $(seconds_of --stream 2000)"
done >"$work/stream-times"
median_of() {
    awk -v kind="$1" '$1 == kind { print $2 }' "$work/stream-times" | sort -n |
        awk '{ seconds[NR] = $1 } END { print seconds[int((NR + 1) / 2)] }'
}
awk -v s="$(median_of streamed)" -v d="$(median_of drawn)" 'BEGIN {
    printf "--stream 1..2000 >/dev/null: %.2f s, %.0f frames/s; drawing alone (--stream 2000): %.2f s, %.0f frames/s; streaming at %.0f %% of drawing (medians of 5)\n",
        s, 2000 / s, d, 2000 / d, 100 * d / s }'
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
