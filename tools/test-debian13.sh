#!/usr/bin/env bash
# Builds the source tarball of HEAD on Debian 13 and runs the tests that need no display of
# their own there (the unit tests and the golden frames of the ci preset), the dependencies
# installed by the project's own install-dependencies.sh. Debian 13 is a root made once with
# debootstrap from the mirror apt uses here and kept in build/debian13-root; the run happens in
# mount and process namespaces of its own, so that /proc, /sys and /dev inside the root and
# every process started there go away with it, however it ends. Needs root (skipped otherwise)
# and the network to the mirror.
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
    if ! run_waited debootstrap --variant=minbase --include=ca-certificates "$suite" "$partial" "$mirror" \
        >"$lib_root/build/debian13-debootstrap.log" 2>&1; then
        tail -n 20 "$lib_root/build/debian13-debootstrap.log" >&2
        fail "debootstrap of Debian 13 from $mirror failed (build/debian13-debootstrap.log)"
    fi
    printf 'deb %s %s main\ndeb %s %s-updates main\n' "$mirror" "$suite" "$mirror" "$suite" \
        >"$partial/etc/apt/sources.list"
    mv "$partial" "$root"
}

# Runs `command...` as a job of its own and waits for it, so that a signal's trap runs at once
# rather than when the command ends (and the job's processes do not start with SIGINT ignored,
# as a script's background commands otherwise do).
run_waited() {
    local job
    set -m
    "$@" &
    job=$!
    set +m
    wait "$job"
}

mounted=()
# Unmounts what mount_in_root mounted, last first.
unmount_all() {
    local index
    for ((index = ${#mounted[@]} - 1; index >= 0; --index)); do
        umount "${mounted[index]}" 2>/dev/null || umount --lazy "${mounted[index]}" || true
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
    run_waited chroot "$root" /usr/bin/env -i HOME=/root LANG=C.UTF-8 TERM="${TERM:-dumb}" \
        PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin "$@"
}

# The rest runs in namespaces of its own: what it mounts is never seen outside, and its
# processes see only each other (a test that ends processes by name cannot reach the host's).
# When its first process ends, or unshare is killed, the kernel ends every process in it and
# the mounts go. unshare waits for that process with INT and TERM ignored, so a signal to this
# script is passed on to it.
if [ "${TEST_DEBIAN13_NAMESPACE:-}" != 1 ]; then
    command -v debootstrap >/dev/null 2>&1 || apt_get install -y -qq --no-install-recommends debootstrap
    unshare --mount --pid --fork --kill-child --propagation private \
        env TEST_DEBIAN13_NAMESPACE=1 "$0" "$@" &
    namespace=$!
    pass_on() {
        local first
        first=$(ps -o pid= --ppid "$namespace" || true)
        [ -z "$first" ] || kill -"$1" "$first" 2>/dev/null || true
    }
    for signal in HUP INT TERM; do
        # shellcheck disable=SC2064 # the signal's name now
        trap "pass_on $signal" "$signal"
    done
    # A signal ends the wait before unshare ends: then wait again.
    while true; do
        status=0
        wait "$namespace" || status=$?
        kill -0 "$namespace" 2>/dev/null || exit "$status"
    done
fi
# The first process of its namespace gets only the signals it handles.
trap unmount_all EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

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
