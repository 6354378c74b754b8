#!/usr/bin/env bash
# The browser version's test: builds the page and the native frame renderer, renders the native
# frame 700 of seed 1, and runs the page's tests (tests/web/) against the page in the three
# engines: headless Chromium, headless Firefox and WebKitGTK's MiniBrowser in an X server of its
# own.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=tools/lib.sh
source tools/lib.sh

# Chromium and the native build besides what building the page needs.
tools/install-dependencies.sh test
tools/build-web.sh
build_preset ci scrolldemo-frames

make_work
(cd assets && ../build/ci/programs/scrolldemo-frames/scrolldemo-frames --seed 1 --raw --out "$work" 700)

KURVOLINO_SITE=build/web KURVOLINO_NPM=build/web-npm \
    KURVOLINO_FRAME_700="$work/frame-000700.raw" \
    node --test tests/web/frame_pace_test.mjs tests/web/page_test.mjs tests/web/firefox_test.mjs \
    tests/web/webkit_test.mjs
