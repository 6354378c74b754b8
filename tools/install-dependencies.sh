#!/usr/bin/env bash
# Installs the Debian packages that the programs need, and only those that are missing, on
# Debian 12 or 13: where a name differs between them, the name that follows the release's own
# default (libclang-rt-dev, the runtime of the clang it installs) rather than a version's.
#
#   install-dependencies.sh run    what building and running them needs (tools/run-demo.sh)
#   install-dependencies.sh record what building the renderer and recording a video need
#                                  (tools/record-video.sh)
#   install-dependencies.sh web    what building the page needs (tools/build-web.sh; its icons
#                                  come from a native build)
#   install-dependencies.sh format what the format check needs (tools/run-tests.sh format)
#   install-dependencies.sh [test] all of these and what the tests, the package and the preview need
#   install-dependencies.sh windows what cross-building for Windows and testing under Wine need
#   install-dependencies.sh arm64  what cross-building for arm64 and testing under qemu-user need
#   install-dependencies.sh release run, web, windows and arm64, and what packing a release needs
#                                  (tools/make-release.sh)
#   install-dependencies.sh SET... the packages of every SET named, in one install
set -euo pipefail
# shellcheck source=tools/lib.sh
source "$(dirname "$0")/lib.sh"

run_packages=(
    # build
    g++ cmake ninja-build pkg-config
    # libraries the programs link
    libsdl2-dev libopenmpt-dev libpng-dev libwayland-dev
)
record_packages=(
    # the encoder that scrolldemo-record runs
    ffmpeg
)
web_packages=(
    # the browser build (npm: below)
    cmake ninja-build emscripten nodejs
)
format_packages=(
    # the C++ files' format, the scripts' and the forge workflow's checks
    clang-format shellcheck yamllint
)
test_packages=(
    # tests, benchmarks, fuzzing and the format check
    "${format_packages[@]}" googletest libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-dev lz4 tmux
    # tests in a real window
    xvfb openbox xdotool wmctrl x11-utils imagemagick
    # the same under a Wayland compositor nested in the X server
    weston
    # the screen saver's display mode under the real XScreenSaver daemon, its settings' check
    xscreensaver libxml2-utils
    # the Debian package (dpkg-shlibdeps, file for CPack) and its checks, the man pages
    dpkg-dev file lintian desktop-file-utils groff-base man-db
    # the README's animated preview (tools/make-preview.sh)
    webp
    # the video recording (scrolldemo-record) and its test
    "${record_packages[@]}"
    # the desktop entry started as a desktop starts it (gio), the AppStream file's check
    libglib2.0-bin appstream
    # the browser build's test in headless Chromium and Firefox and in WebKitGTK, and a sound
    # server for their audio
    chromium firefox-esr webkit2gtk-driver pulseaudio gstreamer1.0-pulseaudio
)
windows_packages=(
    # the cross compiler, and apt-get source for the libraries it builds (tools/build-windows.sh)
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix dpkg-dev cmake ninja-build make
    # the zip, and the tests under Wine in an X server of their own
    zip unzip wine wine64 xvfb xdotool x11-utils imagemagick tmux
)
arm64_packages=(
    # Debian's cross toolchain, the arm64 libraries beside the amd64 ones, qemu-user to run them
    g++-aarch64-linux-gnu crossbuild-essential-arm64 qemu-user-static
    libsdl2-dev:arm64 libopenmpt-dev:arm64 libpng-dev:arm64 libwayland-dev:arm64
    libgtest-dev:arm64 libgmock-dev:arm64
)
release_packages=(
    # the source tarball from git, the zips, the packages' checks, what two builds' differences
    # are; the forge workflow's check
    git zip unzip dpkg-dev file diffoscope-minimal yamllint
)

packages=()
for set in "${@:-test}"; do
    case $set in
    run) packages+=("${run_packages[@]}") ;;
    record) packages+=("${run_packages[@]}" "${record_packages[@]}") ;;
    web) packages+=("${run_packages[@]}" "${web_packages[@]}") ;;
    format) packages+=("${format_packages[@]}") ;;
    test) packages+=("${run_packages[@]}" "${web_packages[@]}" "${test_packages[@]}" "${windows_packages[@]}"
        "${arm64_packages[@]}" "${release_packages[@]}") ;;
    windows) packages+=("${windows_packages[@]}") ;;
    arm64) packages+=("${run_packages[@]}" "${arm64_packages[@]}") ;;
    release) packages+=("${run_packages[@]}" "${web_packages[@]}" "${windows_packages[@]}" "${arm64_packages[@]}"
        "${release_packages[@]}") ;;
    *)
        echo "usage: install-dependencies.sh [run|record|web|format|test|windows|arm64|release]..." >&2
        exit 2
        ;;
    esac
done

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$package")
    fi
done
# npm comes with some builds of nodejs and as a package of its own with Debian's.
if [[ " ${*:-test} " =~ \ (web|test|windows|release)\  ]] && ! command -v npm >/dev/null 2>&1; then
    missing+=(npm)
fi
[ ${#missing[@]} -eq 0 ] && exit 0

root_available ||
    fail "cannot install ${missing[*]}: not root and no sudo; install them and run again"
echo "install-dependencies: installing ${missing[*]}"
# The arm64 libraries install beside the amd64 ones once dpkg knows the architecture.
if [[ " ${missing[*]}" == *:arm64* ]] && ! dpkg --print-foreign-architectures | grep -qx arm64; then
    as_root dpkg --add-architecture arm64
fi
apt_get update -qq
apt_get install -y -qq --no-install-recommends "${missing[@]}"
