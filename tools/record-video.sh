#!/usr/bin/env bash
# scrolldemo-record (programs/scrolldemo-record/) run from the checkout: the release build's
# renderer and the checkout's assets/, both built or installed first when missing.
#
#   tools/record-video.sh [OPTION]... OUT.mp4|OUT.webm [SECONDS] [SCALE]
set -euo pipefail
# shellcheck source=tools/lib.sh
source "$(dirname "$0")/lib.sh"

(cd "$lib_root" && tools/install-dependencies.sh record && build_release scrolldemo-frames)
release=$lib_root/build/release/programs
SCROLLDEMO_FRAMES=$release/scrolldemo-frames/scrolldemo-frames \
    exec "$release/scrolldemo-record/scrolldemo-record" -C "$lib_root/assets" "$@"
