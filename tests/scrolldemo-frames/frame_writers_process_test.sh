#!/usr/bin/env bash
# scrolldemo-frames writing on every core: frames as PNG and raw files, with their music, and a
# run that a FIFO in place of a frame stops; under ThreadSanitizer any race fails the run.
#   frame_writers_process_test.sh SCROLLDEMO_FRAMES ASSETS
set -euo pipefail
frames=$1
assets=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$frames" -C "$assets" --seed 3 --out "$work/png" --music "$work/music.wav" --rate 8000 0..59
"$frames" -C "$assets" --seed 3 --raw --out "$work/raw" 0..59
[ "$(find "$work/png" -type f | wc -l)" -eq 60 ] && [ "$(find "$work/raw" -type f | wc -l)" -eq 60 ] ||
    { echo "FAIL: not 60 frames each"; exit 1; }

mkdir "$work/stopped"
mkfifo "$work/stopped/frame-000030.png"
status=0
"$frames" -C "$assets" --out "$work/stopped" 0..59 2>"$work/stderr" || status=$?
[ "$status" -eq 1 ] && grep -q "frame-000030.png: not a regular file" "$work/stderr" ||
    { echo "FAIL: status $status: $(cat "$work/stderr")"; exit 1; }
