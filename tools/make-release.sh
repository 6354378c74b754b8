#!/usr/bin/env bash
# Writes a release into build/dist/, named with the version of project() in CMakeLists.txt:
# the source (kurvolino-V.tar.gz, the committed tree), the Debian packages for amd64 and arm64,
# the Windows zip, the page's zip and SHA256SUMS over them. Every file is the same bytes on every
# run from the same commit: times come from the last commit (SOURCE_DATE_EPOCH), archive members
# are sorted with fixed times, owners and modes, and no binary holds the folder it was built in.
#
#   make-release.sh           the release, from this checkout
#   make-release.sh --again   the release twice here (the programs rebuilt, the libraries built
#                             once), compared file by file; no build path in any file, each opens
#   make-release.sh --check   the release from two fresh clones of HEAD in folders of other names,
#                             under another umask and locale, compared file by file
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=tools/lib.sh
source tools/lib.sh

root=$PWD
dist=$root/build/dist
logs=$root/build/dist-logs
version=$(project_version)

# Runs one step with its output in its own log; a failure is one line naming the step.
step() {
    local name=$1
    shift
    mkdir -p "$logs"
    set +e
    (
        set -e
        "$@"
    ) >"$logs/$name.log" 2>&1
    local status=$?
    set -e
    if [ $status -ne 0 ]; then
        echo "make-release: the $name step failed; its output is in $logs/$name.log" >&2
        exit 1
    fi
}

# Every member of an archive the same on every run: one owner, one time, modes without the umask.
normalise_tree() {
    chmod -R u+rwX,go=rX "$1"
    find "$1" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
}

# zip of the folder $2 inside $1, its members sorted, without extra fields (owners, times to the
# second), its times in UTC.
write_zip() {
    local parent=$1 folder=$2 out=$3
    normalise_tree "$parent/$folder"
    rm -f "$out"
    (cd "$parent" && find "$folder" -print | LC_ALL=C sort | TZ=UTC zip -X -q -@ "$out")
}

# The package CPack made, built again by dpkg-deb: its members sorted, their times at
# SOURCE_DATE_EPOCH, owned by root; CPack keeps the install's own times.
repack_deb() {
    local package=$1 out=$2 tree
    tree=$(mktemp -d)
    dpkg-deb -R "$package" "$tree/package"
    normalise_tree "$tree/package"
    dpkg-deb --root-owner-group -Zxz --build "$tree/package" "$out"
    rm -rf "$tree"
}

source_tarball() {
    git archive --format=tar --prefix="kurvolino-$version/" HEAD | gzip -n -9 >"$dist/kurvolino-$version.tar.gz"
}

amd64_package() {
    rm -rf build/release
    cmake --preset release
    cmake --build --preset release --target package
    repack_deb "build/release/kurvolino_${version}_amd64.deb" "$dist/kurvolino_${version}_amd64.deb"
}

arm64_package() {
    rm -rf build/arm64
    cmake --preset arm64
    cmake --build --preset arm64 --target package
    repack_deb "build/arm64/kurvolino_${version}_arm64.deb" "$dist/kurvolino_${version}_arm64.deb"
}

windows_zip() {
    rm -rf build/windows/project
    tools/build-windows.sh
    local staging
    staging=$(mktemp -d)
    unzip -q "build/windows/kurvolino-$version-win64.zip" -d "$staging"
    write_zip "$staging" "kurvolino-$version-win64" "$dist/kurvolino-$version-win64.zip"
    rm -rf "$staging"
}

web_zip() {
    rm -rf build/web-cmake
    tools/build-web.sh
    local staging
    staging=$(mktemp -d)
    cp -R build/web "$staging/kurvolino-$version-web"
    write_zip "$staging" "kurvolino-$version-web" "$dist/kurvolino-$version-web.zip"
    rm -rf "$staging"
}

checksums() {
    (cd "$dist" && sha256sum -- kurvolino* >SHA256SUMS)
}

make_release() {
    # The same bytes whatever the caller's umask, locale and time zone.
    umask 022
    export LC_ALL=C.UTF-8 TZ=UTC
    SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
    export SOURCE_DATE_EPOCH
    if [ -n "$(git status --porcelain --untracked-files=no)" ]; then
        echo "make-release: the tree has uncommitted changes; the source tarball holds HEAD only" >&2
    fi
    step dependencies tools/install-dependencies.sh release
    rm -rf "$dist"
    mkdir -p "$dist"
    step source source_tarball
    step amd64-package amd64_package
    step arm64-package arm64_package
    step windows-zip windows_zip
    step web-zip web_zip
    step checksums checksums
    local file
    for file in "$dist"/*; do
        echo "make-release: ${file#"$root"/}"
    done
}

# Unpacks an artefact into a folder, members as files, so that two can be compared member by member.
unpack() {
    local file=$1 into=$2
    mkdir -p "$into"
    case $file in
    *.tar.gz) tar -xzf "$file" -C "$into" ;;
    *.zip) unzip -q "$file" -d "$into" ;;
    *.deb)
        dpkg-deb -e "$file" "$into/DEBIAN"
        dpkg-deb -x "$file" "$into"
        ;;
    *) cp "$file" "$into/" ;;
    esac
}

# Compares two release folders; names each file that differs and its first differing member.
compare_releases() {
    local first=$1 second=$2 differences=0 name
    for name in $(cd "$first" && ls); do
        cmp -s "$first/$name" "$second/$name" && continue
        differences=1
        local scratch
        scratch=$(mktemp -d)
        unpack "$first/$name" "$scratch/a"
        unpack "$second/$name" "$scratch/b"
        local member
        member=$(diff -rq "$scratch/a" "$scratch/b" | head -n 1 | sed "s|$scratch/[ab]/||g" || true)
        echo "make-release: $name differs between the builds: ${member:-the archive itself (order, times or modes)}" >&2
        if command -v diffoscope >/dev/null 2>&1; then
            diffoscope --text - "$first/$name" "$second/$name" | head -n 40 >&2 || true
        fi
        rm -rf "$scratch"
    done
    return $differences
}

# No artefact may hold the folder it was built in.
check_no_build_path() {
    local scratch name found=0
    scratch=$(mktemp -d)
    for name in $(cd "$dist" && ls); do
        unpack "$dist/$name" "$scratch/$name"
    done
    if grep -rlaF "$root" "$scratch" | sed "s|$scratch/||" | grep .; then
        echo "make-release: these files hold the build folder's path" >&2
        found=1
    fi
    rm -rf "$scratch"
    return $found
}

# Each artefact opens: the packages name their architecture, the zips list, the source builds
# with the README's commands.
check_artefacts() {
    local architecture
    for architecture in amd64 arm64; do
        [ "$(dpkg-deb -f "$dist/kurvolino_${version}_$architecture.deb" Architecture)" = "$architecture" ] ||
            { echo "make-release: the $architecture package names another architecture" >&2; return 1; }
    done
    unzip -lq "$dist/kurvolino-$version-win64.zip" | grep -q "kurvolino-$version-win64/scrolldemo.exe$"
    unzip -lq "$dist/kurvolino-$version-web.zip" | grep -q "kurvolino-$version-web/index.html$"
    local scratch
    scratch=$(mktemp -d)
    tar -xzf "$dist/kurvolino-$version.tar.gz" -C "$scratch"
    (cd "$scratch/kurvolino-$version" && cmake --preset release && cmake --build --preset release)
    rm -rf "$scratch"
}

case "${1:-}" in
"")
    make_release
    ;;
--again)
    make_release
    check_no_build_path
    step open-artefacts check_artefacts
    saved=$(mktemp -d)
    trap 'rm -rf "$saved"' EXIT
    cp -p "$dist"/* "$saved/"
    make_release
    compare_releases "$saved" "$dist"
    echo "make-release: both builds wrote the same bytes"
    ;;
--check)
    scratch=$(mktemp -d)
    trap 'echo "make-release: the clones are kept in $scratch" >&2' ERR
    first=$scratch/a
    second=$scratch/second-clone-of-kurvolino
    git clone -q --no-local "$root" "$first"
    (umask 077 && git clone -q --no-local "$root" "$second")
    # The Windows libraries come from Debian's pinned sources: fetched once, built in each clone.
    if [ -d build/windows/src ]; then
        mkdir -p "$first/build/windows" "$second/build/windows"
        # (with their times: the libraries' makefiles would run autotools again)
        cp -a build/windows/src "$first/build/windows/"
        cp -a build/windows/src "$second/build/windows/"
    fi
    "$first/tools/make-release.sh"
    sleep 2
    (umask 077 && LANG=de_DE.UTF-8 TZ=Pacific/Kiritimati "$second/tools/make-release.sh")
    compare_releases "$first/build/dist" "$second/build/dist"
    # The release, and the page unpacked for a web host.
    rm -rf "$dist" build/web
    cp -R "$first/build/dist" "$dist"
    cp -R "$first/build/web" build/web
    rm -rf "$scratch"
    echo "make-release: two clones wrote the same bytes; the release is in build/dist/, the page in build/web/"
    ;;
*)
    echo "usage: make-release.sh [--again|--check]" >&2
    exit 2
    ;;
esac
