#!/usr/bin/env bash
# The Windows stage: builds the Windows programs, their tests and the zip (build-windows.sh),
# and the Linux programs they must match (the ci preset's), once; then runs the checks of
# tests/windows under Wine side by side, each in an X server and a Wine prefix of its own
# (windows_test.sh: the unit tests, scrolldemo-frames and rlesample byte for byte against the
# Linux build, the demo's window, picture, music and exit, its boxes, the screen saver, and the
# zip's files). One check alone, once this ran: ctest --test-dir build/windows/project -R
# windows_zip.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=tools/lib.sh
source tools/lib.sh

tools/build-windows.sh
build_preset ci scrolldemo scrolldemo-frames rlesample
# A fresh prefix for the checks to start from, made by the first of them (and no copy left by
# checks cut short).
rm -rf build/windows/wine-prefix build/windows/wine-prefix-check-*
# Each check keeps Wine's few processes busy: a quarter of the cores, at least one.
jobs=$(($(nproc) / 4))
((jobs >= 1)) || jobs=1
# (a failed check is run again, up to three times in all, as the ci stage does)
ctest --test-dir build/windows/project -L windows -j "$jobs" --output-on-failure --repeat until-pass:3 ||
    fail "a check of the Windows build failed (above)"
echo "windows: every check passed"
