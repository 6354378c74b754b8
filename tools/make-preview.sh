#!/usr/bin/env bash
# Makes docs/preview.webp, the README's animated preview, from the demo's own frames: seed 1,
# frames 1..360:2 (the first six seconds at 30 frames a second), the right half of the Screen
# (320x480 from x = 320) one to one so that the 3-pixel slices show, lossless, looping.
# Rerun it after a change to the look; the same build gives the same file.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=tools/lib.sh
source tools/lib.sh

seed=1
frames=1..360:2
frame_milliseconds=33 # two 60 Hz frames
crop=320x480+320+0
largest_bytes=$((3 * 1000 * 1000))

for tool in img2webp:webp mogrify:imagemagick; do
    command -v "${tool%%:*}" >/dev/null || fail "needs ${tool%%:*} (apt install ${tool#*:})"
done

build_release scrolldemo-frames
make_work

build/release/programs/scrolldemo-frames/scrolldemo-frames -C assets --seed "$seed" --out "$work/frames" "$frames"
mogrify -crop "$crop" +repage "$work"/frames/*.png
img2webp -loop 0 -lossless -m 4 -d "$frame_milliseconds" "$work"/frames/*.png -o docs/preview.webp \
    >"$work/img2webp.log" 2>&1 || { cat "$work/img2webp.log" >&2; exit 1; }

size=$(stat -c %s docs/preview.webp)
echo "docs/preview.webp: $size bytes; seed $seed, frames $frames, crop $crop, ${frame_milliseconds} ms a frame"
[ "$size" -le "$largest_bytes" ] || fail "larger than 3 MB"
