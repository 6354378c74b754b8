#!/usr/bin/env bash
# Measures what the running demo costs: it starts an X server of its own (Xvfb, 1024x768, with
# openbox), runs scrolldemo in assets/ for 20 s with its audio written to /dev/null, and reports
# the whole process's CPU time (every thread), its thread count and peak resident memory, beside
# the main thread's share and the threads grouped by name. Each run starts a fresh X server;
# the medians of all runs come last.
#
#   tools/bench-window.sh [--weston | --screensaver] [RUNS [SCROLLDEMO]]
#
# --weston: the demo through SDL's Wayland driver under weston (its desktop shell, a 1024x768
# output) nested in the X server, in place of X11. --screensaver: the demo as a screen saver's
# display mode (--root, silent as XScreenSaver runs it by default), drawn into the X server's
# 1024x768 root window in place of a window of its own. RUNS defaults to 5. SCROLLDEMO defaults to
# the release build, built first; naming another build measures that one instead, for instance
# an older one to compare with.
set -euo pipefail
cd "$(dirname "$0")/.."

session=x11
if [ "${1:-}" = --weston ] || [ "${1:-}" = --screensaver ]; then
    session=${1#--}
    shift
fi
runs=${1:-5}
scrolldemo=${2:-}
seconds=20

# shellcheck source=tools/x_session.sh
source tools/x_session.sh
tools/install-dependencies.sh
if [ -z "$scrolldemo" ]; then
    build_release scrolldemo
    scrolldemo=build/release/programs/scrolldemo/scrolldemo
fi
scrolldemo=$(realpath "$scrolldemo")
assets=$(realpath assets)
ticks_per_second=$(getconf CLK_TCK)

# CPU ticks (user + system) of /proc/PID/stat or /proc/PID/task/TID/stat; the fields after the
# command name, which may hold spaces, are counted from its closing parenthesis.
cpu_ticks() {
    local rest
    rest=$(sed 's/.*) //' "$1")
    awk '{ print $12 + $13 }' <<<"$rest"
}

start_ticks() {
    sed 's/.*) //' "$1" | awk '{ print $20 }'
}

# Percent of one core that `ticks` are over `elapsed` seconds.
percent() {
    awk -v ticks="$1" -v elapsed="$2" -v hz="$ticks_per_second" \
        'BEGIN { printf "%.1f", 100 * ticks / hz / elapsed }'
}

median() {
    sort -g | awk '{ value[NR] = $1 } END { if (NR % 2) print value[(NR + 1) / 2];
        else printf "%g\n", (value[NR / 2] + value[NR / 2 + 1]) / 2 }'
}

# True once process `1` has its presentation thread.
presenting() {
    cat /proc/"$1"/task/*/comm 2>/dev/null | grep -qx present
}

# One run: prints "cpu threads rss_mib main_cpu main_waits" and a line per thread name.
measure_once() {
    start_display
    local driver=x11 arguments=()
    if [ "$session" = weston ]; then
        start_weston 1024x768 desktop-shell.so
        driver=wayland
    elif [ "$session" = screensaver ]; then
        arguments=(--root)
    fi
    (cd "$assets" && SDL_VIDEODRIVER=$driver SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null \
        exec "$scrolldemo" "${arguments[@]}") >"$work/stdout" 2>"$work/stderr" &
    local pid=$!
    pids+=("$pid")
    if [ "$session" != x11 ]; then
        # Its window is weston's to show, or the root window: the presentation thread is up
        # once it is.
        wait_for 10 presenting "$pid" || fail "no window appeared; stderr: $(cat "$work/stderr")"
    else
        wait_for 10 find_window || fail "no window appeared; stderr: $(cat "$work/stderr")"
    fi
    local started elapsed
    started=$(start_ticks "/proc/$pid/stat")
    while true; do
        elapsed=$(awk -v started="$started" -v hz="$ticks_per_second" \
            '{ print $1 - started / hz }' /proc/uptime)
        awk -v elapsed="$elapsed" -v seconds="$seconds" 'BEGIN { exit !(elapsed >= seconds) }' &&
            break
        sleep 0.2
    done
    kill -0 "$pid" 2>/dev/null || fail "the demo ended early; stderr: $(cat "$work/stderr")"

    local process_ticks main_ticks threads rss_kib main_waits
    process_ticks=$(cpu_ticks "/proc/$pid/stat")
    main_ticks=$(cpu_ticks "/proc/$pid/task/$pid/stat")
    threads=$(find "/proc/$pid/task" -mindepth 1 -maxdepth 1 | wc -l)
    rss_kib=$(awk '$1 == "VmHWM:" { print $2 }' "/proc/$pid/status")
    main_waits=$(awk '$1 == "voluntary_ctxt_switches:" { print $2 }' "/proc/$pid/task/$pid/status")
    local by_name=""
    for task in /proc/"$pid"/task/*; do
        [ "${task##*/}" = "$pid" ] && continue
        by_name+="$(tr ' ' '_' <"$task/comm") $(cpu_ticks "$task/stat")"$'\n'
    done
    local wall
    wall=$(awk -v started="$started" -v hz="$ticks_per_second" '{ print $1 - started / hz }' \
        /proc/uptime)
    echo "$(percent "$process_ticks" "$wall") $threads $(awk -v kib="$rss_kib" \
        'BEGIN { printf "%.1f", kib / 1024 }') $(percent "$main_ticks" "$wall") $(awk \
        -v waits="$main_waits" -v wall="$wall" 'BEGIN { printf "%.0f", waits / wall }')"
    # Numbered threads of one pool (llvmpipe-0, llvmpipe-1, ...) count as one name.
    awk -v wall="$wall" -v hz="$ticks_per_second" 'NF == 2 { sub(/-?[0-9]+$/, "", $1);
        count[$1]++; ticks[$1] += $2 }
        END { for (name in count) printf "    %s x%d: %.1f %%\n", name, count[name],
            100 * ticks[name] / hz / wall }' <<<"$by_name" | sort
    stop_all
}

if [ "$session" = weston ]; then
    echo "scrolldemo $seconds s under weston in Xvfb + openbox, $runs runs: $scrolldemo"
elif [ "$session" = screensaver ]; then
    echo "scrolldemo --root $seconds s in Xvfb + openbox's root window, $runs runs: $scrolldemo"
else
    echo "scrolldemo $seconds s under Xvfb + openbox, $runs runs: $scrolldemo"
fi
printf '%-5s %8s %8s %9s %9s %13s\n' run "CPU %" threads "RSS MiB" "main %" "main waits/s"
: >"$work/results"
for run in $(seq 1 "$runs"); do
    measure_once >"$work/run"
    read -r cpu threads rss main waits <"$work/run"
    printf '%-5s %8s %8s %9s %9s %13s\n' "$run" "$cpu" "$threads" "$rss" "$main" "$waits"
    tail -n +2 "$work/run"
    echo "$cpu $threads $rss $main $waits" >>"$work/results"
done
column_median() {
    awk -v column="$1" '{ print $column }' "$work/results" | median
}
printf '%-5s %8s %8s %9s %9s %13s\n' median "$(column_median 1)" "$(column_median 2)" \
    "$(column_median 3)" "$(column_median 4)" "$(column_median 5)"
echo "CPU %: the whole process's user + system time over its life, in percent of one core;"
echo "RSS: peak resident memory (VmHWM); main waits/s: the main thread's sleeps a second,"
echo "one per frame's retrace wait plus any wait for the screen lock; other threads by name."
