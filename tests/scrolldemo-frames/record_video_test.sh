#!/usr/bin/env bash
# tools/record-video.sh makes a video with both streams, the codecs its name asks for, the
# scaled size and the length asked for.
#   record_video_test.sh RECORD_VIDEO SCROLLDEMO_FRAMES
set -euo pipefail
record_video=$1
export SCROLLDEMO_FRAMES=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

check() {
    local file=$1 seconds=$2 scale=$3 video=$4 audio=$5
    "$record_video" "$work/$file" "$seconds" "$scale" >/dev/null
    local streams
    streams=$(ffprobe -v error -show_entries stream=codec_type,codec_name,width,height,pix_fmt \
        -of csv=p=0 "$work/$file" | sort | tr '\n' ' ')
    local expected="$audio,audio $video,video,$((640 * scale)),$((480 * scale)),yuv420p "
    if [ "$streams" != "$expected" ]; then
        echo "FAIL $file: streams \"$streams\", wanted \"$expected\""
        failed=1
    fi
    local duration
    duration=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$work/$file")
    if ! awk -v d="$duration" -v s="$seconds" 'BEGIN { exit !(d > s - 0.1 && d < s + 0.1) }'; then
        echo "FAIL $file: $duration s long, wanted $seconds"
        failed=1
    fi
}

check demo.mp4 2 2 h264 aac
check demo.webm 1 1 vp9 opus

if "$record_video" "$work/demo.avi" 2>"$work/stderr" || ! grep -q "must end in .mp4 or .webm" "$work/stderr"; then
    echo "FAIL demo.avi: not refused"
    failed=1
fi
exit $failed
