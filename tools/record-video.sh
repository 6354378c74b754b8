#!/usr/bin/env bash
# Records the demo with its music as a video file, in one command:
#
#   tools/record-video.sh OUT [SECONDS] [SCALE]
#
# OUT.mp4 gets H.264 in yuv420p (plays in every browser and phone) with AAC, OUT.webm VP9 with
# Opus. SECONDS (default 30) of frames from the start at 60 a second, every pixel a SCALE x
# SCALE block (default 2; whole numbers, nearest neighbour, so the 3-pixel slices stay sharp).
# The frames come raw from scrolldemo-frames --stream, the music as a WAV from --music, and
# FFmpeg (Debian's ffmpeg, installed when missing) muxes both. The renderer is the release
# build's, built first, unless SCROLLDEMO_FRAMES names another.
set -euo pipefail

usage() {
    echo "usage: record-video.sh OUT.mp4|OUT.webm [SECONDS] [SCALE]" >&2
    exit 2
}
[ $# -ge 1 ] && [ $# -le 3 ] || usage
out=$(realpath -m -- "$1")
seconds=${2:-30}
scale=${3:-2}
fps=60
[[ $seconds =~ ^[0-9]+$ ]] && [ "$seconds" -ge 1 ] && [ "$seconds" -le 86400 ] ||
    { echo "record-video: SECONDS wants a whole number 1..86400, not \"$seconds\"" >&2; exit 2; }
[[ $scale =~ ^[1-8]$ ]] ||
    { echo "record-video: SCALE wants a whole number 1..8, not \"$scale\"" >&2; exit 2; }
case "$out" in
*.mp4) codecs=(-c:v libx264 -pix_fmt yuv420p -preset medium -crf 18 -c:a aac -b:a 192k
               -movflags +faststart) ;;
*.webm) codecs=(-c:v libvpx-vp9 -pix_fmt yuv420p -crf 30 -b:v 0 -deadline good -cpu-used 4
                -row-mt 1 -c:a libopus -b:a 160k) ;;
*) echo "record-video: $1: the name must end in .mp4 or .webm" >&2; exit 2 ;;
esac

cd "$(dirname "$0")/.."
if ! command -v ffmpeg >/dev/null; then
    echo "record-video: installing ffmpeg"
    as_root=()
    [ "$(id -u)" -eq 0 ] || as_root=(sudo)
    "${as_root[@]}" apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends ffmpeg
fi
frames=${SCROLLDEMO_FRAMES:-}
if [ -z "$frames" ]; then
    cmake --preset release >/dev/null
    cmake --build --preset release --target scrolldemo-frames >/dev/null
    frames=$PWD/build/release/programs/scrolldemo-frames/scrolldemo-frames
fi

# Beside OUT, so that the finished video is renamed into place, never copied.
work=$(mktemp -d "$(dirname "$out")/.record-video-XXXXXX")
trap 'rm -rf "$work"' EXIT
last=$((seconds * fps - 1))
# The music first: FFmpeg opens it as it starts.
"$frames" -C assets --music "$work/music.wav" --fps "$fps" "0..$last"
# The renderer's progress line is the one shown on a terminal.
"$frames" -C assets --stream "0..$last" |
    ffmpeg -nostdin -hide_banner -loglevel error -nostats -y \
        -f rawvideo -pixel_format bgr0 -video_size 640x480 -framerate "$fps" -i - \
        -i "$work/music.wav" \
        -vf "scale=iw*$scale:ih*$scale:flags=neighbor" "${codecs[@]}" -shortest "$work/video.${out##*.}"
# Only a finished video takes OUT's name.
mv -f "$work/video.${out##*.}" "$out"
echo "record-video: $1: ${seconds} s at ${fps} frames a second, $((640 * scale))x$((480 * scale))"
