#!/usr/bin/env bash
# scrolldemo-record makes a video with both streams, the codecs its name asks for, the scaled
# size and the length asked for, within the rate its quality caps; --help, the command lines
# it refuses, a missing FFmpeg or renderer, the renderer beside it, and the signals that end it
# while it records.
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
# few seconds show it; VP9 runs over at its start and settles under its target after, so its
# rate over the first 10 seconds is above its rate over 30, and within the cap shows that 30 fit.
check low.webm 10 2 vp9 opus low $((8 * 8000 / 30)) &
check demo.mp4 2 2 h264 aac high &
check demo.webm 1 1 vp9 opus high &
check low.mp4 4 2 h264 aac low $((8 * 8000 / 30)) &
check medium.mp4 3 2 h264 aac medium $((16 * 8000 / 30)) &
for recording in $(jobs -p); do
    wait "$recording" || failed=1
done

"$record" --help >"$work/help" || fail "--help: status $?"
grep -q '^Usage: scrolldemo-record ' "$work/help" && grep -q -- '--quality=LEVEL' "$work/help" &&
    grep -q 'SCROLLDEMO_FRAMES' "$work/help" || fail "--help printed: $(cat "$work/help")"
version=$("$record" --version) || fail "--version: status $?"
[[ $version =~ ^scrolldemo-record\ \(Kurvolino\)\ [0-9.]+$ ]] || fail "--version printed: $version"

# A PATH without FFmpeg.
mkdir "$work/bin"
ln -s "$(command -v realpath)" "$work/bin/"
# Outputs that are a folder and links to one, the second to a folder of another ending.
mkdir "$work/folder.mp4" "$work/folder"
ln -s folder.mp4 "$work/link.webm"
ln -s folder "$work/plain-link.mp4"
# The recorder in a folder of its own with a renderer beside it that says so and fails.
mkdir "$work/unpacked"
cp "$record" "$work/unpacked/"
printf '#!/bin/sh\necho "the renderer beside it" >&2\nexit 3\n' >"$work/unpacked/scrolldemo-frames"
chmod +x "$work/unpacked/scrolldemo-frames"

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
2|^scrolldemo-record: SECONDS wants a whole number 1..22369, not "0"$|"\$record" "\$work/x.mp4" 0
2|^scrolldemo-record: SECONDS wants a whole number 1..22369, not ""$|"\$record" "\$work/x.mp4" ''
2|^scrolldemo-record: SECONDS wants a whole number 1..22369, not "-1"$|"\$record" "\$work/x.mp4" -1
2|^scrolldemo-record: SECONDS is at most 22369 \(6 h 12 min, .*4 GiB.*\), not 22370$|"\$record" "\$work/x.mp4" 22370
2|^scrolldemo-record: SECONDS is at most 22369 .*, not 86400$|"\$record" "\$work/x.mp4" 086400
2|^scrolldemo-record: SECONDS wants a whole number 1..22369, not "99999999999999999999"$|"\$record" "\$work/x.mp4" 99999999999999999999
2|^scrolldemo-record: SCALE wants a whole number 1..8, not "9"$|"\$record" "\$work/x.mp4" 1 9
2|^scrolldemo-record: SCALE wants a whole number 1..8, not ""$|"\$record" "\$work/x.mp4" 1 ''
2|^scrolldemo-record: unknown option '-1x'.$|"\$record" "\$work/x.mp4" -1x
2|^scrolldemo-record: $work/folder.mp4: is a folder; name a video file$|"\$record" "\$work/folder.mp4" 1
2|^scrolldemo-record: $work/link.webm: is a folder; name a video file$|"\$record" "\$work/link.webm" 1
2|^scrolldemo-record: $work/plain-link.mp4: is a folder; name a video file$|"\$record" "\$work/plain-link.mp4" 1
1|^scrolldemo-record: cannot write "$work/none/x.mp4": there is no folder "$work/none"$|"\$record" "\$work/none/x.mp4" 1
3|^the renderer beside it$|env -u SCROLLDEMO_FRAMES "\$work/unpacked/scrolldemo-record" "\$work/x.mp4" 1
2|^scrolldemo-frames: cannot change into directory "/nonexistent"|"\$record" -C /nonexistent "\$work/x.mp4" 1
1|^scrolldemo-record: needs FFmpeg: |env PATH="\$work/bin" "\$record" "\$work/x.mp4" 1
1|^scrolldemo-record: cannot run "/nonexistent": not an executable file$|env SCROLLDEMO_FRAMES=/nonexistent "\$record" "\$work/x.mp4" 1
TABLE

[ -z "$(ls -A "$work/folder.mp4")" ] || fail "a folder as output: $(ls -A "$work/folder.mp4")"

# Each signal in the middle ends the renderer and FFmpeg with it, leaves no temporary and gives
# the signal's status, a signal the recorder does not handle (USR1, ALRM) as much as the others. The renderer's frames of 17 seconds and FFmpeg's output folder name them.
# Started as a job of its own (set -m), since a background command of a script otherwise starts
# with SIGINT and SIGQUIT ignored.
started() {
    [ -n "$(find "$work" -maxdepth 2 -path '*/.scrolldemo-record-*/frames')" ]
}
for signal in TERM:143 HUP:129 INT:130 QUIT:131 USR1:138 ALRM:142; do
    set -m
    "$record" -C "$assets" "$work/stopped.webm" 17 >/dev/null 2>&1 &
    recorder=$!
    set +m
    for _ in $(seq 100); do
        started && break
        sleep 0.1
    done
    sleep 1
    kill -"${signal%:*}" "$recorder"
    status=0
    wait "$recorder" || status=$?
    [ "$status" = "${signal#*:}" ] || fail "SIG${signal%:*}: status $status, not ${signal#*:}"
    left=$(pgrep -f -- "$assets --stream 0\.\.1019|$work/\.scrolldemo-record-" || true)
    [ -z "$left" ] || fail "SIG${signal%:*} left processes running: $left"
    [ -z "$(find "$work" -maxdepth 1 -name '.scrolldemo-record-*' -o -name 'stopped.webm')" ] ||
        fail "SIG${signal%:*} left files: $(ls -A "$work")"
done
exit $failed
