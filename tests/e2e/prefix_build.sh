#!/usr/bin/env bash
# The build that the end-to-end checks of an installed Kurvolino share: the programs built from
# SOURCE_DIR in BUILD_DIR for PREFIX (a folder with a space in its name) and installed there,
# once for every check that needs it (CTest's fixture e2e_prefix).
#
#   prefix_build.sh CMAKE SOURCE_DIR BUILD_DIR PREFIX
set -euo pipefail
cmake=$1 source_dir=$2 build_dir=$3 prefix=$4
rm -rf "$prefix"
mkdir -p "$(dirname "$build_dir")"
{
    "$cmake" -S "$source_dir" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$prefix" -DKURVOLINO_TESTS=OFF -DKURVOLINO_BENCHMARKS=OFF &&
        "$cmake" --build "$build_dir" && "$cmake" --install "$build_dir"
} >"$build_dir.log" 2>&1 || {
    echo "FAIL: the build for \"$prefix\" did not install: $(tail -n 20 "$build_dir.log")" >&2
    exit 1
}
