#!/usr/bin/env bash
# The browser version's test: builds the page and the native frame renderer, renders the native
# frame 700 of seed 1, and runs tests/web/page_test.mjs against the page in headless Chromium.
set -euo pipefail
cd "$(dirname "$0")/.."

# Chromium and the native build besides what building the page needs.
tools/install-dependencies.sh test
tools/build-web.sh
cmake --preset ci >/dev/null
cmake --build --preset ci --target scrolldemo-frames

frames=$(mktemp -d)
trap 'rm -rf "$frames"' EXIT
(cd assets && ../build/ci/programs/scrolldemo-frames/scrolldemo-frames --seed 1 --raw --out "$frames" 700)

KURVOLINO_SITE=build/web KURVOLINO_NPM=build/web-npm \
    KURVOLINO_FRAME_700="$frames/frame-000700.raw" \
    node --test tests/web/page_test.mjs
