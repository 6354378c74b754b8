#!/usr/bin/env bash
# Builds the source tarball of HEAD on Debian 13 and runs the tests that need no display of
# their own there (the unit tests and the golden frames of the ci preset), the dependencies
# installed by the project's own install-dependencies.sh. Debian 13 is a root made once with
# debootstrap from the mirror apt uses here and kept in build/debian13-root; the run happens in
# a mount namespace of its own, so /proc, /sys and /dev inside the root go away with it, however
# it ends. Needs root (skipped otherwise) and the network to the mirror.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=tools/lib.sh
source tools/lib.sh

if [ "$(id -u)" -ne 0 ]; then
    echo "test-debian13: skipped: not root"
    exit 0
fi

root=$lib_root/build/debian13-root
suite=trixie

# The URI of the host's Debian archive (not its security archive), from apt's sources in either
# format; Debian's own mirror when there is none.
apt_mirror() {
    local uri
    uri=$(cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null |
        sed -n 's/^deb \(\[[^]]*\] \)\{0,1\}\([^ ]*\) .*/\2/p' | grep -v security | head -n 1 || true)
    if [ -z "$uri" ]; then
        uri=$(cat /etc/apt/sources.list.d/*.sources 2>/dev/null |
            sed -n 's/^URIs: *\([^ ]*\).*/\1/p' | grep '/debian/\{0,1\}$' | head -n 1 || true)
    fi
    echo "${uri:-http://deb.debian.org/debian}"
}

# Makes the root once: into a folder of its own, renamed into place only when debootstrap has
# finished, so that an interrupted run starts again from nothing.
make_root() {
    [ -d "$root" ] && return 0
    local partial=$root.partial mirror
    mirror=$(apt_mirror)
    rm -rf "$partial"
    echo "test-debian13: making a Debian 13 root from $mirror (once; kept in build/debian13-root)"
    if ! debootstrap --variant=minbase --include=ca-certificates "$suite" "$partial" "$mirror" \
        >"$lib_root/build/debian13-debootstrap.log" 2>&1; then
        tail -n 20 "$lib_root/build/debian13-debootstrap.log" >&2
        fail "debootstrap of Debian 13 from $mirror failed (build/debian13-debootstrap.log)"
    fi
    printf 'deb %s %s main\ndeb %s %s-updates main\n' "$mirror" "$suite" "$mirror" "$suite" \
        >"$partial/etc/apt/sources.list"
    mv "$partial" "$root"
}

mounted=()
# Unmounts what mount_in_root mounted, last first.
unmount_all() {
    local index
    for ((index = ${#mounted[@]} - 1; index >= 0; --index)); do
        umount "${mounted[index]}" || umount --lazy "${mounted[index]}" || true
    done
    mounted=()
}

# mount_in_root PATH mount-arguments...: mounts onto PATH inside the root.
mount_in_root() {
    local target=$root$1
    shift
    mkdir -p "$target"
    mount "$@" "$target"
    mounted+=("$target")
}

run_in_root() {
    mount_in_root /proc -t proc proc
    mount_in_root /sys -t sysfs sysfs
    mount_in_root /dev --bind /dev
    mount_in_root /dev/pts --bind /dev/pts
    mount_in_root /dev/shm -t tmpfs tmpfs
    cp /etc/resolv.conf "$root/etc/resolv.conf"
    chroot "$root" /usr/bin/env -i HOME=/root LANG=C.UTF-8 TERM="${TERM:-dumb}" \
        PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin "$@"
}

# The rest runs in a mount namespace of its own: what it mounts is never seen outside and is
# gone when it ends, even when it is killed.
if [ "${TEST_DEBIAN13_NAMESPACE:-}" != 1 ]; then
    command -v debootstrap >/dev/null 2>&1 || apt_get install -y -qq --no-install-recommends debootstrap
    exec unshare --mount --propagation private env TEST_DEBIAN13_NAMESPACE=1 "$0" "$@"
fi
trap unmount_all EXIT

version=$(project_version)
commit=$(git rev-parse --short HEAD)
changed=$(git status --porcelain --untracked-files=no | cut -c4- | tr '\n' ' ')
if [ -n "$changed" ]; then
    echo "test-debian13: builds HEAD ($commit), without the uncommitted changes to ${changed% }"
fi

make_root
source_dir=/build/kurvolino-$version
rm -rf "$root/build"
mkdir -p "$root/build"
git archive --format=tar --prefix="kurvolino-$version/" HEAD | tar -x -C "$root/build"
echo "test-debian13: building $commit on Debian $(cat "$root/etc/debian_version")"
# shellcheck disable=SC2016 # expanded by the shell inside the root
run_in_root bash -c 'set -euo pipefail
    cd "$1"
    tools/install-dependencies.sh test
    cmake --preset ci >/dev/null
    cmake --build --preset ci
    ctest --preset ci --label-exclude e2e' test-debian13 "$source_dir"
echo "test-debian13: the unit tests and the golden frames pass on Debian 13"
