#!/usr/bin/env bash
# Builds and runs every test: the optimised build with all tests, the unit tests under
# AddressSanitizer + UndefinedBehaviorSanitizer and under ThreadSanitizer, and a short fuzz run.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-dependencies.sh

for preset in ci asan tsan fuzz; do
    echo "== $preset"
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset"
    ctest --preset "$preset"
done
