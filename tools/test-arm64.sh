#!/usr/bin/env bash
# The arm64 build under qemu-user: cross-built with Debian's toolchain against Debian's arm64
# libraries, its unit tests, scrolldemo-frames' frames 0, 700 and 1999 and the music of frames
# 1..600, and rlesample's streams, lines and statuses, each byte for byte against the amd64
# build's; last the demo's window under Xvfb (the picture shows, a held Escape ends it).
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=tools/lib.sh
source tools/lib.sh
root=$PWD

tools/install-dependencies.sh arm64

arm64=build/arm64-tests
amd64=build/ci
echo "== arm64: build"
cmake --preset arm64-tests >/dev/null
cmake --build --preset arm64-tests
build_preset ci scrolldemo-frames rlesample

echo "== arm64: unit tests under qemu-user"
# Left out: under qemu-user without binfmt_misc an arm64 program cannot start another, so the
# tests that start the programs (they run below, against the amd64 build's, and the demo's
# window last), the death test and the generators' test cannot run; and a running program is no
# busy text file there, so the file layer's refusal of one cannot be seen.
starts_programs='^(Rlesample|RlesampleInATerminal|FrameRenderer|FrameMusic|WindowDeathTest)\.'
starts_programs+='|^Assets\.GeneratorsReproduce|^standard_output$|^frame_writers_process$'
starts_programs+='|^demo_clean_exit$'
qemu_differs='^FileLayer\.OpensOnlyRegularFiles$'
ctest --preset arm64-tests -j "$(($(nproc) / 2 + 1))" -E "$starts_programs|$qemu_differs"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
run_arm64() {
    qemu-aarch64-static "$@"
}

echo "== arm64: frames and music against amd64"
for side in amd64 arm64; do
    mkdir -p "$work/frames-$side"
done
(cd assets && "../$amd64/programs/scrolldemo-frames/scrolldemo-frames" --seed 1 --raw \
    --out "$work/frames-amd64" 0 700 1999 >/dev/null)
(cd assets && run_arm64 "../$arm64/programs/scrolldemo-frames/scrolldemo-frames" --seed 1 --raw \
    --out "$work/frames-arm64" 0 700 1999 >/dev/null)
(cd assets && "../$amd64/programs/scrolldemo-frames/scrolldemo-frames" \
    --music "$work/frames-amd64/music.wav" 1..600 >/dev/null)
(cd assets && run_arm64 "../$arm64/programs/scrolldemo-frames/scrolldemo-frames" \
    --music "$work/frames-arm64/music.wav" 1..600 >/dev/null)
for file in frame-000000.raw frame-000700.raw frame-001999.raw music.wav; do
    cmp "$work/frames-amd64/$file" "$work/frames-arm64/$file" || fail "$file differs from amd64's"
done

echo "== arm64: rlesample against amd64"
# Runs rlesample ($2...) in folder $1 with a key on its input; stdout, stderr and the status
# land there.
run_rlesample() {
    local folder=$1
    shift
    local status=0
    (cd "$folder" && printf x | "$@" >stdout 2>stderr) || status=$?
    echo "$status" >"$folder/status"
}
for case in empty long-runs random folder; do
    folder=$work/rle-$case
    mkdir -p "$folder/amd64"
    case $case in
    empty) : >"$folder/amd64/sampletxt.txt" ;;
    long-runs) { head -c 300 /dev/zero | tr '\0' a && head -c 70000 /dev/zero; } >"$folder/amd64/sampletxt.txt" ;;
    random) head -c 200000 /dev/urandom >"$folder/amd64/sampletxt.txt" ;;
    folder) mkdir "$folder/amd64/sampletxt.txt" ;;
    esac
    cp -R "$folder/amd64" "$folder/arm64"
    run_rlesample "$folder/amd64" "$root/$amd64/programs/rlesample/rlesample"
    run_rlesample "$folder/arm64" run_arm64 "$root/$arm64/programs/rlesample/rlesample"
    difference=$(diff -rq "$folder/amd64" "$folder/arm64" || true)
    [ -z "$difference" ] || fail "rlesample on $case: $difference"
done

echo "== arm64: the demo's window under Xvfb"
printf '#!/bin/sh\nexec qemu-aarch64-static "%s" "$@"\n' "$PWD/$arm64/programs/scrolldemo/scrolldemo" \
    >"$work/scrolldemo"
chmod +x "$work/scrolldemo"
for check in picture escape; do
    bash tests/e2e/demo_window_test.sh "$check" "$work/scrolldemo" assets
done
echo "test-arm64: the arm64 build gives the amd64 build's frames, music, streams and lines"
