#!/usr/bin/env bash
# Writes a release into build/dist/, named with the version of project() in CMakeLists.txt:
# the source (kurvolino-V.tar.gz, the committed tree), the Debian packages for amd64 and arm64,
# the Windows zip, the page's zip and SHA256SUMS over them. Every file is the same bytes on every
# run from the same commit: times come from the last commit (SOURCE_DATE_EPOCH), archive members
# are sorted with fixed times, owners and modes, and no binary holds the folder it was built in.
# The files are written into a folder of their own and take build/dist's place only when all are
# there, so that an interrupted run leaves the last release whole. A tree that differs from HEAD
# is refused, the files named; one run at a time in a clone (build/release.lock).
#
#   make-release.sh           the release, from this checkout (the builds of the release, arm64,
#                             windows and web presets, built here unless tools/run-tests.sh has)
#   make-release.sh --again   the same, and once more from its own source tarball unpacked in a
#                             folder of another name (a space and a letter outside ASCII in it),
#                             compared file by file; no build path in any file, each opens. On a
#                             tree with uncommitted changes it checks them instead, into
#                             build/dist-uncommitted/ without SHA256SUMS: no release is written
#   make-release.sh --check   the release from two fresh clones of HEAD in folders of other names,
#                             under another umask and locale, compared file by file
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=tools/lib.sh
source tools/lib.sh

root=$PWD
dist=$root/build/dist
logs=$root/build/dist-logs
# The run's own folder: the files before they take build/dist's place, the second build.
work=$root/build/release-work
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
    tree=$(mktemp -d "$work/deb.XXXXXX")
    dpkg-deb -R "$package" "$tree/package"
    normalise_tree "$tree/package"
    dpkg-deb --root-owner-group -Zxz --build "$tree/package" "$out"
    rm -rf "$tree"
}

# The files of the working tree that differ from HEAD; with "untracked", also the files git does
# not track, which a build takes in as well (the graphics library's files are a glob).
uncommitted_files() {
    local untracked=no
    [ "${1:-}" != untracked ] || untracked=normal
    git status --porcelain --untracked-files=$untracked | cut -c4-
}

# One run at a time: two in one clone would build and write the same folders. Whatever the run
# leaves in its own folder goes when it ends; an interrupt ends it there.
begin_run() {
    mkdir -p build
    exec {release_lock}>build/release.lock
    flock -n "$release_lock" ||
        fail "another make-release.sh is running in this clone (it holds build/release.lock); run this one when it has ended"
    trap 'rm -rf "$work"' EXIT
    trap 'stop_steps; exit 130' INT TERM HUP
    rm -rf "$work"
    mkdir -p "$work"
}

# The source tarball of the commit $release_commit in $staging.
source_tarball() {
    git archive --format=tar --prefix="kurvolino-$version/" "$release_commit" |
        gzip -n -9 >"$staging/kurvolino-$version.tar.gz"
}

# A release preset's programs and its package, in the tree of the working directory.
package_preset() {
    cmake --preset "$1"
    cmake --build --preset "$1" --target package
}

# Runs steps NAME:FUNCTION side by side, each in a process group of its own that an interrupt
# ends whole; false when one failed (each failure says which).
step_groups=()
side_by_side() {
    local entry group status=0
    set -m
    for entry in "$@"; do
        step "${entry%%:*}" "${entry#*:}" &
        step_groups+=("$!")
    done
    set +m
    for group in "${step_groups[@]}"; do
        wait "$group" || status=1
    done
    step_groups=()
    return $status
}

stop_steps() {
    local group
    for group in "${step_groups[@]}"; do
        kill -TERM -- "-$group" 2>/dev/null || true
    done
}

# The steps of the four builds of the tree in the working directory, in build_steps; those that
# tools/run-tests.sh has made are only read.
list_builds() {
    build_steps=()
    local build
    for build in release arm64 windows web; do
        prebuilt "$build" || build_steps+=("$build-build:build_$build")
    done
}

build_release() { package_preset release; }
build_arm64() { package_preset arm64; }
build_windows() { tools/build-windows.sh; }
build_web() { tools/build-web.sh; }

# The packages and zips of the builds in tree $1, written into folder $2.
pack_artefacts() {
    local tree=$1 out=$2 architecture staging
    for architecture in amd64 arm64; do
        local build=release
        [ $architecture = amd64 ] || build=arm64
        repack_deb "$tree/build/$build/kurvolino_${version}_$architecture.deb" \
            "$out/kurvolino_${version}_$architecture.deb"
    done
    staging=$(mktemp -d "$work/pack.XXXXXX")
    unzip -q "$tree/build/windows/kurvolino-$version-win64.zip" -d "$staging"
    write_zip "$staging" "kurvolino-$version-win64" "$out/kurvolino-$version-win64.zip"
    cp -R "$tree/build/web" "$staging/kurvolino-$version-web"
    write_zip "$staging" "kurvolino-$version-web" "$out/kurvolino-$version-web.zip"
    rm -rf "$staging"
}

checksums() {
    (cd "$1" && sha256sum -- kurvolino* >SHA256SUMS)
}

# Folder $1 takes the place of folder $2 (on the same file system, by renames).
swap_in() {
    rm -rf "$2.old"
    [ ! -e "$2" ] || mv "$2" "$2.old"
    mv "$1" "$2"
    rm -rf "$2.old"
}

# The release of commit $1 (its tarball, the programs from this tree) into folder $2, with
# SHA256SUMS unless $3 is "without-checksums".
make_release() {
    release_commit=$1
    local final=$2
    staging=$work/dist
    mkdir -p "$staging"
    step dependencies tools/install-dependencies.sh release
    list_builds
    side_by_side source:source_tarball "${build_steps[@]}"
    step pack pack_artefacts "$root" "$staging"
    [ "${3:-}" = without-checksums ] || step checksums checksums "$staging"
    swap_in "$staging" "$final"
    local file
    for file in "$final"/*; do
        echo "make-release: ${file#"$root"/}"
    done
}

# The same bytes whatever the caller's umask, locale and time zone.
fix_environment() {
    umask 022
    export LC_ALL=C.UTF-8 TZ=UTC
    SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
    export SOURCE_DATE_EPOCH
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

# No artefact in the folders given may hold the folder it was built in.
check_no_build_path() {
    local scratch folder name found=0
    scratch=$(mktemp -d)
    for folder in "$@"; do
        for name in $(cd "$folder" && ls); do
            unpack "$folder/$name" "$scratch/${folder##*/}/$name"
        done
    done
    # A path that leaked names something in the tree: the checkout's path, then one of its own
    # names (the checkout's path alone, at a short one such as /src, is found in unrelated text).
    (git ls-tree --name-only HEAD && echo build) | while IFS= read -r name; do
        printf '%s/%s\n' "$root" "$name"
    done >"$scratch.names"
    if grep -rlaF -f "$scratch.names" "$scratch" | sed "s|$scratch/||" | grep .; then
        echo "make-release: these files hold the build folder's path" >&2
        found=1
    fi
    rm -rf "$scratch" "$scratch.names"
    return $found
}

# Each artefact in folder $1 opens: the packages name their architecture, the zips list.
check_artefacts() {
    local out=$1 architecture
    for architecture in amd64 arm64; do
        [ "$(dpkg-deb -f "$out/kurvolino_${version}_$architecture.deb" Architecture)" = "$architecture" ] ||
            { echo "make-release: the $architecture package names another architecture" >&2; return 1; }
    done
    # (each listing read whole: grep -q stopping early would end unzip by SIGPIPE, a failure here)
    unzip -lq "$out/kurvolino-$version-win64.zip" | grep "kurvolino-$version-win64/scrolldemo.exe$" >/dev/null
    unzip -lq "$out/kurvolino-$version-web.zip" | grep "kurvolino-$version-web/index.html$" >/dev/null
    gzip -t "$out/kurvolino-$version.tar.gz"
}

# The Windows libraries of this tree for tree $1, which need not build them again: their
# sources linked, the built libraries copied with the folder named in their files renamed.
share_windows_libraries() {
    local tree=$1 from=$root/build/windows to=$1/build/windows
    mkdir -p "$to"
    ln -s "$from/src" "$to/src"
    cp -a "$from/deps" "$to/deps"
    local file
    grep -rlIF "$from/deps" "$to/deps" | while IFS= read -r file; do
        local replacement=$to/deps
        # (pkg-config reads a space in a path escaped)
        [[ $file != *.pc ]] || replacement=${replacement// /\\ }
        old=$from/deps new=$replacement perl -pi -e 's/\Q$ENV{old}\E/$ENV{new}/g' "$file"
    done
    cp -a "$root/build/web-npm" "$tree/build/web-npm"
}

# The release once more, from the tarball in folder $1 unpacked under another folder's name:
# its own four builds side by side, packed into $2 with the tarball itself.
build_again() {
    local first=$1 out=$2 tree
    tree="$work/second build ✓/kurvolino-$version"
    mkdir -p "$out" "${tree%/*}"
    tar -xzf "$first/kurvolino-$version.tar.gz" -C "${tree%/*}"
    share_windows_libraries "$tree"
    cp "$first/kurvolino-$version.tar.gz" "$out/"
    # (in this shell, so that an interrupt ends these builds too)
    local saved_prebuilt=${KURVOLINO_PREBUILT:-} saved_logs=$logs
    cd "$tree"
    KURVOLINO_PREBUILT="" logs="$logs/again"
    list_builds
    side_by_side "${build_steps[@]}"
    cd "$root"
    KURVOLINO_PREBUILT=$saved_prebuilt logs=$saved_logs
    step again-pack pack_artefacts "$tree" "$out"
    [ ! -f "$first/SHA256SUMS" ] || checksums "$out"
}

case "${1:-}" in
"")
    begin_run
    changed=$(uncommitted_files untracked)
    [ -z "$changed" ] ||
        fail "the tree differs from HEAD in $(echo "$changed" | paste -sd ' '); commit them (or stash them) first"
    fix_environment
    make_release HEAD "$dist"
    ;;
--again)
    begin_run
    fix_environment
    changed=$(uncommitted_files)
    out=$dist
    if [ -z "$changed" ]; then
        make_release HEAD "$out"
    else
        # The working tree as a commit of its own, which no branch holds.
        out=$root/build/dist-uncommitted
        echo "make-release: the tree differs from HEAD in $(echo "$changed" | paste -sd ' '); checking it in ${out#"$root"/}/, writing no release" >&2
        make_release "$(git stash create)" "$out" without-checksums
    fi
    step open-artefacts check_artefacts "$out"
    build_again "$out" "$work/again"
    check_no_build_path "$out" "$work/again"
    compare_releases "$out" "$work/again"
    echo "make-release: the release and its build from its own tarball are the same bytes"
    ;;
--check)
    begin_run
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
    cp -R "$first/build/dist" "$work/dist"
    swap_in "$work/dist" "$dist"
    rm -rf build/web
    cp -R "$first/build/web" build/web
    rm -rf "$scratch"
    echo "make-release: two clones wrote the same bytes; the release is in build/dist/, the page in build/web/"
    ;;
*)
    echo "usage: make-release.sh [--again|--check]" >&2
    exit 2
    ;;
esac
