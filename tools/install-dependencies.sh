#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing the two programs need,
# and only those that are missing.
set -euo pipefail

packages=(
    # build
    g++ cmake ninja-build pkg-config
    # libraries the programs link
    libsdl2-dev libopenmpt-dev libpng-dev
    # tests, benchmarks, fuzzing and the format check
    clang-format googletest libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev lz4 tmux
    # tests in a real window
    xvfb openbox xdotool wmctrl x11-utils imagemagick
    # the browser build and its test in headless Chromium
    emscripten chromium nodejs
)

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$package")
    fi
done
# npm comes with some builds of nodejs and as a package of its own with Debian's.
command -v npm >/dev/null 2>&1 || missing+=(npm)
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
    as_root=()
elif command -v sudo >/dev/null 2>&1; then
    as_root=(sudo)
else
    echo "install-dependencies: cannot install ${missing[*]}: not root and no sudo; install them and run again" >&2
    exit 1
fi
echo "install-dependencies: installing ${missing[*]}"
"${as_root[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
