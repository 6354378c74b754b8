#!/usr/bin/env bash
# scrolldemo-record makes a video with both streams, the codecs its name asks for, the scaled
# size and the length asked for, within the rate its quality caps; --help, the command lines
# it refuses, a missing FFmpeg or renderer, and a SIGTERM while it records.
#   record_video_test.sh SCROLLDEMO_RECORD SCROLLDEMO_FRAMES ASSETS_DIR
set -euo pipefail
record=$1
export SCROLLDEMO_FRAMES=$2
assets=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

fail() {
    echo "FAIL $*"
    failed=1
}

# FILE SECONDS SCALE VIDEO AUDIO QUALITY [LARGEST_KBITS]: the recording's streams, length and,
# for a smaller quality, its whole rate at most LARGEST_KBITS.
check() {
    local file=$1 seconds=$2 scale=$3 video=$4 audio=$5 quality=$6 largest_kbits=${7:-}
    "$record" -C "$assets" --quality="$quality" "$work/$file" "$seconds" "$scale" >/dev/null
    local streams
    streams=$(ffprobe -v error -show_entries stream=codec_type,codec_name,width,height,pix_fmt \
        -of csv=p=0 "$work/$file" | sort | tr '\n' ' ')
    local expected="$audio,audio $video,video,$((640 * scale)),$((480 * scale)),yuv420p "
    [ "$streams" = "$expected" ] || fail "$file: streams \"$streams\", wanted \"$expected\""
    local duration
    duration=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$work/$file")
    awk -v d="$duration" -v s="$seconds" 'BEGIN { exit !(d > s - 0.1 && d < s + 0.1) }' ||
        fail "$file: $duration s long, wanted $seconds"
    if [ -n "$largest_kbits" ]; then
        local kbits=$(($(stat -c %s "$work/$file") * 8 / 1000 / seconds))
        [ "$kbits" -le "$largest_kbits" ] || fail "$file: $kbits kbit/s, more than $largest_kbits"
    fi
    return "$failed"
}

# The recordings side by side, the longest first.
# The rates at which 30 seconds fit 8 and 16 MB. H.264 holds its rate over every second, so a
# few seconds show it; VP9 runs over at its start, so the whole 30 seconds are recorded.
check low.webm 30 2 vp9 opus low $((8 * 8000 / 30)) &
check demo.mp4 2 2 h264 aac high &
check demo.webm 1 1 vp9 opus high &
check low.mp4 4 2 h264 aac low $((8 * 8000 / 30)) &
check medium.mp4 3 2 h264 aac medium $((16 * 8000 / 30)) &
for recording in $(jobs -p); do
    wait "$recording" || failed=1
done

"$record" --help >"$work/help" || fail "--help: status $?"
grep -q '^Usage: scrolldemo-record ' "$work/help" && grep -q -- '--quality=LEVEL' "$work/help" ||
    fail "--help printed: $(cat "$work/help")"

# A PATH without FFmpeg.
mkdir "$work/bin"
ln -s "$(command -v realpath)" "$work/bin/"

# status | standard error (regex) | command line
while IFS='|' read -r want_status want_err command; do
    eval "command=($command)"
    status=0
    "${command[@]}" >"$work/out" 2>"$work/err" || status=$?
    what="${command[*]}"
    [ "$status" = "$want_status" ] || fail "$what: status $status, not $want_status"
    [[ "$(head -n 1 "$work/err")" =~ $want_err ]] || fail "$what: standard error: $(cat "$work/err")"
    [ ! -s "$work/out" ] || fail "$what: printed on standard output: $(cat "$work/out")"
    [ -z "$(find "$work" -maxdepth 1 -name '.scrolldemo-record-*')" ] || fail "$what: left its temporary"
done <<TABLE
2|^scrolldemo-record: $work/demo.avi: the name must end in .mp4 or .webm$|"\$record" "\$work/demo.avi"
2|^scrolldemo-record: --quality wants high, medium or low, not "tiny"$|"\$record" --quality=tiny "\$work/x.mp4"
2|^scrolldemo-record: option '--quality' needs a value.$|"\$record" "\$work/x.mp4" --quality
2|^scrolldemo-record: unknown option '--loud'.$|"\$record" --loud "\$work/x.mp4"
2|^scrolldemo-record: no OUT.mp4 or OUT.webm given.$|"\$record"
2|^scrolldemo-record: unexpected argument '4'.$|"\$record" "\$work/x.mp4" 1 2 4
2|^scrolldemo-record: SECONDS wants a whole number 1..86400, not "0"$|"\$record" "\$work/x.mp4" 0
2|^scrolldemo-record: SECONDS wants a whole number 1..86400, not "86401"$|"\$record" "\$work/x.mp4" 86401
2|^scrolldemo-record: SECONDS wants a whole number 1..86400, not "99999999999999999999"$|"\$record" "\$work/x.mp4" 99999999999999999999
2|^scrolldemo-record: SCALE wants a whole number 1..8, not "9"$|"\$record" "\$work/x.mp4" 1 9
2|^scrolldemo-frames: cannot change into directory "/nonexistent"|"\$record" -C /nonexistent "\$work/x.mp4" 1
1|^scrolldemo-record: needs FFmpeg: |env PATH="\$work/bin" "\$record" "\$work/x.mp4" 1
1|^scrolldemo-record: cannot run "/nonexistent": not an executable file$|env SCROLLDEMO_FRAMES=/nonexistent "\$record" "\$work/x.mp4" 1
TABLE

# SIGTERM in the middle ends the renderer and FFmpeg with it, and leaves no temporary. The
# renderer's frames of 17 seconds and FFmpeg's output folder name them.
"$record" -C "$assets" "$work/stopped.webm" 17 >/dev/null 2>&1 &
recorder=$!
started() {
    [ -n "$(find "$work" -maxdepth 2 -path '*/.scrolldemo-record-*/frames')" ]
}
for _ in $(seq 100); do
    started && break
    sleep 0.1
done
sleep 1
kill -TERM "$recorder"
status=0
wait "$recorder" || status=$?
[ "$status" = 143 ] || fail "SIGTERM: status $status, not 143"
left=$(pgrep -f -- "$assets --stream 0\.\.1019|$work/\.scrolldemo-record-" || true)
[ -z "$left" ] || fail "SIGTERM left processes running: $left"
[ -z "$(find "$work" -maxdepth 1 -name '.scrolldemo-record-*' -o -name 'stopped.webm')" ] ||
    fail "SIGTERM left files: $(ls -A "$work")"
exit $failed
