# shellcheck shell=bash
# What the scripts in tools/ and the end-to-end checks share, sourced by each after
# `set -euo pipefail`: running a command as root, the project's version, a quiet build of a
# preset's targets, a scratch folder removed on exit with the processes started in the
# background, polling, and an X server of its own (with a window manager or without).
#
# `fail MESSAGE` prints "NAME: MESSAGE" on standard error, NAME being the script's, and exits 1,
# unless the script defined a fail of its own, which the functions here then call.

lib_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
script_name=$(basename "$0" .sh)

if ! declare -F fail >/dev/null; then
    fail() {
        echo "$script_name: $*" >&2
        exit 1
    }
fi

# True when as_root can run a command: as root, or with sudo.
root_available() {
    [ "$(id -u)" -eq 0 ] || command -v sudo >/dev/null 2>&1
}

# Runs `command...` as root, through sudo when not root.
as_root() {
    if [ "$(id -u)" -eq 0 ]; then
        "$@"
    else
        sudo "$@"
    fi
}

# apt-get as root, asking nothing (set inside sudo, which drops the caller's environment);
# another install on the same machine may hold apt's lock for a while, so it waits for it.
apt_get() {
    as_root env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 "$@"
}

# The version set once in project() of CMakeLists.txt.
project_version() {
    sed -n 's/^project(kurvolino VERSION \([0-9.]*\).*/\1/p' "$lib_root/CMakeLists.txt"
}

# True when tools/run-tests.sh has built PRESET (or the page, "web") before the stage that asks:
# its folder is then only read, never built again, as other stages read it at the same time.
prebuilt() {
    [[ " ${KURVOLINO_PREBUILT:-} " == *" $1 "* ]]
}

# Configures PRESET of the project in the working directory and builds `targets...` (all
# without any) quietly, unless it is prebuilt; on a failure, the build's output goes to
# standard error.
build_preset() {
    local preset=$1
    shift
    prebuilt "$preset" && return
    local targets=() log
    [ $# -eq 0 ] || targets=(--target "$@")
    log=$(mktemp)
    if ! { cmake --preset "$preset" && cmake --build --preset "$preset" "${targets[@]}"; } \
        >"$log" 2>&1; then
        cat "$log" >&2
        rm -f "$log"
        fail "the $preset build failed"
    fi
    rm -f "$log"
}

build_release() {
    build_preset release "$@"
}

pids=()
exit_hooks=()

# Makes the scratch folder $work, on a memory file system (/dev/shm, else the temporary
# directory) with "memory"; on exit the functions in exit_hooks run, last added first, then
# every process in pids is stopped and $work removed.
make_work() {
    if [ "${1:-}" = memory ] && [ -d /dev/shm ]; then
        work=$(mktemp -d "/dev/shm/$script_name-XXXXXX")
    else
        work=$(mktemp -d -t "$script_name-XXXXXX")
    fi
    trap clean_up EXIT
}

clean_up() {
    local hook
    for ((hook = ${#exit_hooks[@]} - 1; hook >= 0; --hook)); do
        "${exit_hooks[hook]}" || true
    done
    stop_all
    rm -rf "$work"
}

# Stops every process started in the background and waits for each.
stop_all() {
    local pid
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    for pid in "${pids[@]}"; do
        wait "$pid" 2>/dev/null || true
    done
    pids=()
}

# Polls a command every 0.1 s until it succeeds or `seconds` have passed.
wait_for() {
    local seconds=$1
    shift
    local tries=$((seconds * 10))
    while ((tries-- > 0)); do
        if "$@"; then
            return 0
        fi
        sleep 0.1
    done
    return 1
}

# Starts an X server of its own, 1024x768 unless a size is given, on a display number it picks
# itself; sets DISPLAY and xvfb_pid. Needs $work.
start_x_server() {
    local display_fd
    exec {display_fd}<> <(:)
    Xvfb -displayfd "$display_fd" -screen 0 "${1:-1024x768}x24" -nolisten tcp >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    pids+=("$xvfb_pid")
    local number=""
    read -r -t 10 number <&"$display_fd" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
    exec {display_fd}>&-
    export DISPLAY=":$number"
}

# As start_x_server, with a window manager; sets openbox_pid too.
start_display() {
    start_x_server "$@"
    openbox >"$work/openbox.log" 2>&1 &
    openbox_pid=$!
    pids+=("$openbox_pid")
    # (A bound, not a wait: on a machine busy with parallel checks it can take seconds.)
    wait_for 30 wmctrl -m >/dev/null 2>&1 || fail "the window manager did not start: $(cat "$work/openbox.log")"
}
