#!/usr/bin/env bash
# Cross-builds the three programs for 64-bit Windows with mingw-w64 and packs them into
# build/windows/kurvolino-VERSION-win64.zip. SDL2, libopenmpt, libpng, zlib and GoogleTest come
# from Debian's own source packages (apt-get source), built for Windows into build/windows/deps
# and kept there: a later run builds a library again only when its pinned version changed, and
# otherwise only the project (the windows preset).
#
#   build-windows.sh   the libraries when missing, the programs, the Windows tests, the zip
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=tools/lib.sh
source tools/lib.sh
# (tools/run-tests.sh made the zip before the stages that read it.)
prebuilt windows && exit 0

tools/install-dependencies.sh windows

root=$PWD
out=$root/build/windows
sources=$out/src
deps=$out/deps
host=x86_64-w64-mingw32
toolchain=$root/cmake/mingw-w64-x86_64.cmake
jobs=$(nproc)
# No build folder in any object: the same bytes from a checkout anywhere.
# (GCC takes the last map that matches: the build folder's after the checkout's.)
no_build_path="-ffile-prefix-map=$root=. -ffile-prefix-map=$out=."
# Debian 12's releases of the libraries, pinned so that every build of the zip holds the same.
source_packages=(libsdl2=2.26.5+dfsg-1 libopenmpt=0.6.9-1 libpng1.6=1.6.39-2+deb12u5
    zlib=1:1.2.13.dfsg-1 googletest=1.12.1-0.2)

# apt-get source needs a deb-src entry: one that mirrors each deb entry, when none exists.
add_source_entries() {
    if grep -rqsE '^(deb-src|Types:.*deb-src)' /etc/apt/sources.list /etc/apt/sources.list.d/; then
        return
    fi
    echo "build-windows: adding deb-src entries beside the deb entries"
    local file
    for file in /etc/apt/sources.list.d/*.sources; do
        [ -f "$file" ] || continue
        awk 'BEGIN { RS = ""; ORS = "\n\n" } /(^|\n)Types:[^\n]*deb/' "$file" |
            sed 's/^Types:.*/Types: deb-src/' |
            as_root tee "/etc/apt/sources.list.d/deb-src-$(basename "$file")" >/dev/null
    done
    for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$file" ] || continue
        sed -n 's/^deb /deb-src /p' "$file" |
            as_root tee "/etc/apt/sources.list.d/deb-src-$(basename "$file")" >/dev/null
    done
    apt_get update -qq
}

# The pinned package=version of a source package's name.
pinned() {
    local package
    for package in "${source_packages[@]}"; do
        [ "${package%%=*}" = "$1" ] && echo "$package" && return
    done
}

# The unpacked source folder of a package at its pinned version, e.g. libsdl2-2.26.5+dfsg
# (the version without its epoch and Debian revision); nothing when it is not there.
source_dir() {
    local version
    version=$(pinned "$1")
    version=${version#*=}
    version=${version#*:}
    version=${version%-*}
    # (The slash follows $sources where it is a link to sources fetched elsewhere.)
    find "$sources/" -maxdepth 1 -mindepth 1 -type d -name "$1-$version" | head -n 1
}

fetch_sources() {
    mkdir -p "$sources"
    local missing=()
    local package
    for package in "${source_packages[@]}"; do
        [ -n "$(source_dir "${package%%=*}")" ] || missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return
    add_source_entries
    echo "build-windows: fetching the sources of ${missing[*]}"
    for package in "${missing[@]}"; do
        fetch_source "$package" && continue
        # Source lists older than the entries: read them once more.
        apt_get update -qq
        fetch_source "$package" || fail "cannot fetch the source package $package"
    done
}

# Unpacks the source package into $sources; false when it is not there afterwards.
fetch_source() {
    (cd "$sources" && apt-get -qq source "$1" 2>&1 |
        grep -v -e unsandboxed -e '^dpkg-source: info' >&2 || true)
    [ -n "$(source_dir "${1%%=*}")" ]
}

# A library is built again only when its source's pinned version changed: its stamp file in
# $deps names the version installed there.
built() {
    [ "$(cat "$deps/.built-$1" 2>/dev/null)" = "$(pinned "$2")" ]
}

begin_build() {
    echo "build-windows: building $1 for Windows"
    build_started=$SECONDS
}

mark_built() {
    pinned "$2" >"$deps/.built-$1"
    echo "build-windows: $1 built in $((SECONDS - build_started)) s"
}

cross_cmake() {
    local source=$1 build=$2
    shift 2
    cmake -S "$source" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$deps" \
        -DKURVOLINO_WINDOWS_DEPS="$deps" -DCMAKE_C_FLAGS="$no_build_path" \
        -DCMAKE_CXX_FLAGS="$no_build_path" -Wno-dev "$@" >"$build.log"
    cmake --build "$build" -j "$jobs" >>"$build.log"
    cmake --install "$build" >>"$build.log"
}

build_zlib() {
    built zlib zlib && return
    begin_build zlib
    local source
    source=$(source_dir zlib)
    # Debian's source has no Windows makefile; the library is its C files, static.
    local build=$out/build-zlib
    rm -rf "$build"
    mkdir -p "$build"
    local file
    for file in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast \
        inflate inftrees trees uncompr zutil; do
        # shellcheck disable=SC2086 # one flag a word
        $host-gcc-posix -O2 $no_build_path -c "$source/$file.c" -o "$build/$file.o"
    done
    $host-ar rcs "$build/libz.a" "$build"/*.o
    mkdir -p "$deps/lib/pkgconfig" "$deps/include"
    cp "$build/libz.a" "$deps/lib/"
    cp "$source/zlib.h" "$source/zconf.h" "$deps/include/"
    cat >"$deps/lib/pkgconfig/zlib.pc" <<EOF
prefix=$deps
Name: zlib
Description: zlib compression library
Version: $(sed -n 's/^#define ZLIB_VERSION "\(.*\)"/\1/p' "$source/zlib.h")
Libs: -L\${prefix}/lib -lz
Cflags: -I\${prefix}/include
EOF
    mark_built zlib zlib
}

build_libpng() {
    built libpng libpng1.6 && return
    begin_build libpng
    cross_cmake "$(source_dir libpng1.6)" "$out/build-libpng" \
        -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
        -DZLIB_LIBRARY="$deps/lib/libz.a" -DZLIB_INCLUDE_DIR="$deps/include"
    mark_built libpng libpng1.6
}

build_sdl2() {
    built sdl2 libsdl2 && return
    begin_build SDL2
    # Only what the demo uses: video, audio, events, timers and the renderer (Direct3D, with
    # OpenGL as SDL's fallback).
    cross_cmake "$(source_dir libsdl2)" "$out/build-sdl2" \
        -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL2_DISABLE_SDL2MAIN=ON \
        -DSDL_JOYSTICK=OFF -DSDL_HAPTIC=OFF -DSDL_HIDAPI=OFF -DSDL_SENSOR=OFF -DSDL_POWER=OFF \
        -DSDL_LOCALE=OFF -DSDL_MISC=OFF -DSDL_VULKAN=OFF -DSDL_OPENGLES=OFF
    # Which programs are GUI programs is the project's choice, not SDL's link line's.
    sed -i "s/ -mwindows//g" "$deps/lib/pkgconfig/sdl2.pc"
    mark_built sdl2 libsdl2
}

build_libopenmpt() {
    built libopenmpt libopenmpt && return
    begin_build libopenmpt
    local source build
    source=$(source_dir libopenmpt)
    build=$out/build-libopenmpt
    rm -rf "$build"
    mkdir -p "$build"
    # The library alone, static, with none of the optional libraries: the song is an XM file,
    # which libopenmpt reads itself.
    (cd "$build" && "$source/configure" --host=$host --prefix="$deps" \
        --disable-shared --enable-static --disable-openmpt123 --disable-examples \
        --disable-tests --disable-doxygen-doc --without-zlib --without-mpg123 --without-ogg \
        --without-vorbis --without-vorbisfile --without-pulseaudio --without-portaudio \
        --without-portaudiocpp --without-sndfile --without-flac \
        CXX=$host-g++-posix CC=$host-gcc-posix PKG_CONFIG_LIBDIR="$deps/lib/pkgconfig" \
        CFLAGS="-O2 $no_build_path" CXXFLAGS="-O2 $no_build_path" \
        >"$build.log" 2>&1 && make -j "$jobs" >>"$build.log" 2>&1 &&
        make install >>"$build.log" 2>&1) || {
        tail -n 30 "$build.log" >&2
        exit 1
    }
    mark_built libopenmpt libopenmpt
}

build_googletest() {
    built googletest googletest && return
    begin_build GoogleTest
    cross_cmake "$(source_dir googletest)" "$out/build-googletest" -DBUILD_GMOCK=ON \
        -Dgtest_disable_pthreads=OFF
    mark_built googletest googletest
}

# The licence texts of everything linked into the programs, as their Debian packages give them.
gather_licenses() {
    local licenses=$out/licenses
    rm -rf "$licenses"
    mkdir -p "$licenses"
    cp "$(source_dir libsdl2)/LICENSE.txt" "$licenses/SDL2-LICENSE.txt"
    cp "$(source_dir libopenmpt)/LICENSE" "$licenses/libopenmpt-LICENSE.txt"
    cp "$(source_dir libpng1.6)/LICENSE" "$licenses/libpng-LICENSE.txt"
    cp "$(source_dir zlib)/LICENSE" "$licenses/zlib-LICENSE.txt"
    cp /usr/share/doc/gcc-mingw-w64-base/copyright "$licenses/gcc-runtime-copyright.txt"
    cp /usr/share/doc/mingw-w64-x86-64-dev/copyright "$licenses/mingw-w64-runtime-copyright.txt"
}

fetch_sources
mkdir -p "$deps"
build_zlib
build_libpng
build_sdl2
build_libopenmpt
build_googletest
gather_licenses

echo "build-windows: the programs"
# The icon generator runs under Wine while the programs build, in a prefix of the build's own,
# without the .NET and HTML runtimes that Wine would offer to install.
export WINEPREFIX=${WINEPREFIX:-$out/wine-build-prefix} WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
project=$out/project
cmake --preset windows >/dev/null
cmake --build --preset windows
# CPack strips the programs, and strip writes SOURCE_DATE_EPOCH (else the time of day) into the
# PE headers' link time: 0, as the linker left it, on every build.
(cd "$project" && SOURCE_DATE_EPOCH=0 cpack -G ZIP >/dev/null)
version=$(project_version)
zip_file=$out/kurvolino-$version-win64.zip
mv "$project/kurvolino-$version-win64.zip" "$zip_file"
echo "build-windows: $zip_file"
