#!/usr/bin/env bash
# Builds and runs every test: the optimised build with all tests, the unit tests under
# AddressSanitizer + UndefinedBehaviorSanitizer and under ThreadSanitizer, a short fuzz run,
# the Debian package and its checks, a check that every C++ file follows .clang-format, and the
# browser version in headless Chromium; last, the Windows build under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=tools/lib.sh
source tools/lib.sh

tools/install-dependencies.sh test

for preset in ci asan tsan fuzz; do
    echo "== $preset"
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset"
    ctest --preset "$preset"
done

echo "== package"
build_release package
bash tests/e2e/install_test.sh package build/release/kurvolino_*.deb

echo "== format"
find demo rle platform programs tools tests bench fuzz \( -name '*.cpp' -o -name '*.h' \) -print0 |
    xargs -0 clang-format --dry-run --Werror
echo "every C++ file follows .clang-format"

echo "== web"
tools/test-web.sh

echo "== windows"
tools/test-windows.sh
