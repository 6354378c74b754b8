#!/usr/bin/env bash
# Measures what the running demo costs against a floor: bench/floor_presenter, which only shows
# a 640x480 picture that changes every frame, 60 times a second, through the window's surface.
# For each case and each run the demo and the floor run one after the other, each in a fresh X
# server of the case's size (Xvfb with openbox), and each is measured over the same seconds once
# it has settled: the whole process's CPU time (every thread, from the scheduler's nanosecond
# counts) in percent of one core. The table gives the medians and the demo's as a ratio to the
# floor's, beside the demo's main (drawing) and presentation threads.
#
#   tools/bench-window.sh [--weston] [--runs=N] [--seconds=S] [CASE...]
#
# CASE: window:N (a window at --scale=N, N 1..8), fullscreen:WxH (--fullscreen on a WxH
# display) or root:WxH (--root into a WxH display's root window, silent as XScreenSaver runs
# it). Without cases, every scale 1..8 of each. --weston: the window cases under weston (its
# desktop shell, nested in the X server) through SDL's Wayland driver, where SDL shows the
# floor's surface through a renderer of its own. RUNS defaults to 3, SECONDS to 8. Both
# programs come from the ci build, built first.
set -euo pipefail
cd "$(dirname "$0")/.."

session=x11
runs=3
seconds=8
settle_seconds=2
cases=()
for argument in "$@"; do
    case $argument in
        --weston) session=weston ;;
        --runs=*) runs=${argument#--runs=} ;;
        --seconds=*) seconds=${argument#--seconds=} ;;
        window:[1-8] | fullscreen:*x* | root:*x*) cases+=("$argument") ;;
        *)
            echo "bench-window.sh: unknown argument: $argument" >&2
            exit 2
            ;;
    esac
done
# The display sizes of full screen and the root window whose largest whole scale is 1..8.
display_sizes=(1024x768 1920x1080 2560x1440 3840x2160 3200x2400 3840x2880 4480x3360 5120x3840)
if [ ${#cases[@]} -eq 0 ]; then
    for scale in 1 2 3 4 5 6 7 8; do
        cases+=("window:$scale")
    done
    if [ "$session" = x11 ]; then
        for size in "${display_sizes[@]}"; do
            cases+=("fullscreen:$size")
        done
        for size in "${display_sizes[@]}"; do
            cases+=("root:$size")
        done
    fi
fi

# shellcheck source=tools/x_session.sh
source tools/x_session.sh
tools/install-dependencies.sh
build_preset ci scrolldemo floor_presenter
scrolldemo=$(realpath build/ci/programs/scrolldemo/scrolldemo)
floor=$(realpath build/ci/bench/floor_presenter)
assets=$(realpath assets)

# Nanoseconds every live thread of process `1` has run.
process_nanoseconds() {
    cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ sum += $1 } END { printf "%.0f", sum }'
}

# Nanoseconds the threads of process `1` named `2` have run.
thread_nanoseconds() {
    local task sum=0
    for task in /proc/"$1"/task/*; do
        if [ "$(cat "$task/comm" 2>/dev/null)" = "$2" ]; then
            sum=$((sum + $(awk '{ print $1 }' "$task/schedstat")))
        fi
    done
    echo "$sum"
}

# Percent of one core that nanoseconds `1` are over nanoseconds `2`.
percent() {
    awk -v used="$1" -v elapsed="$2" 'BEGIN { printf "%.2f", 100 * used / elapsed }'
}

median() {
    sort -g | awk '{ value[NR] = $1 } END { if (NR % 2) print value[(NR + 1) / 2];
        else printf "%g\n", (value[NR / 2] + value[NR / 2 + 1]) / 2 }'
}

# The X server's size for case `1`: space for the window and its frame, or the display's size.
display_size() {
    case $1 in
        window:*)
            local scale=${1#window:}
            local width=$((640 * scale + 200)) height=$((480 * scale + 200))
            if [ "$width" -lt 1024 ]; then
                width=1024
                height=768
            fi
            echo "${width}x$height"
            ;;
        *) echo "${1#*:}" ;;
    esac
}

# The arguments both programs take for case `1`.
case_arguments() {
    case $1 in
        window:*) echo "--scale=${1#window:}" ;;
        fullscreen:*) echo --fullscreen ;;
        root:*) echo --root ;;
    esac
}

# One run of program `2` (demo or floor) in case `1`: prints "process% main% present%".
measure_once() {
    local case=$1 program=$2
    start_display "$(display_size "$case")"
    local driver=x11
    if [ "$session" = weston ]; then
        start_weston "$(display_size "$case")" desktop-shell.so
        driver=wayland
    fi
    local command=("$floor")
    [ "$program" = demo ] && command=("$scrolldemo")
    # shellcheck disable=SC2207 # one word, or none
    command+=($(case_arguments "$case"))
    (cd "$assets" && SDL_VIDEODRIVER=$driver SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null \
        exec "${command[@]}") >"$work/stdout" 2>"$work/stderr" &
    local pid=$!
    pids+=("$pid")
    sleep "$settle_seconds"
    kill -0 "$pid" 2>/dev/null || fail "$program ended early in $case: $(cat "$work/stderr")"
    local started_at used_before main_before present_before
    started_at=$(date +%s%N)
    used_before=$(process_nanoseconds "$pid")
    main_before=$(awk '{ print $1 }' "/proc/$pid/schedstat")
    present_before=$(thread_nanoseconds "$pid" present)
    sleep "$seconds"
    kill -0 "$pid" 2>/dev/null || fail "$program ended early in $case: $(cat "$work/stderr")"
    local used main present elapsed
    used=$(($(process_nanoseconds "$pid") - used_before))
    main=$(($(awk '{ print $1 }' "/proc/$pid/schedstat") - main_before))
    present=$(($(thread_nanoseconds "$pid" present) - present_before))
    elapsed=$(($(date +%s%N) - started_at))
    echo "$(percent "$used" "$elapsed") $(percent "$main" "$elapsed") $(percent "$present" "$elapsed")"
    stop_all
}

column_median() {
    awk -v column="$1" '{ print $column }' "$work/results" | median
}

echo "scrolldemo against bench/floor_presenter under Xvfb + openbox ($session)," \
    "$runs runs of $seconds s each, in turn"
printf '%-22s %3s %8s %8s %8s %8s\n' case run "demo %" "floor %" "main %" "present %"
printf '| case | demo %% | floor %% | ratio | demo main %% | demo present %% |\n' >"$work/table"
printf '|---|---|---|---|---|---|\n' >>"$work/table"
for case in "${cases[@]}"; do
    : >"$work/results"
    for run in $(seq 1 "$runs"); do
        measure_once "$case" demo >"$work/run"
        read -r demo demo_main demo_present <"$work/run"
        measure_once "$case" floor >"$work/run"
        read -r floor_cpu _ _ <"$work/run"
        printf '%-22s %3s %8s %8s %8s %8s\n' "$case" "$run" "$demo" "$floor_cpu" "$demo_main" \
            "$demo_present"
        echo "$demo $floor_cpu $demo_main $demo_present" >>"$work/results"
    done
    demo=$(column_median 1)
    floor_cpu=$(column_median 2)
    ratio=$(awk -v demo="$demo" -v floor="$floor_cpu" 'BEGIN { printf "%.2f", demo / floor }')
    # shellcheck disable=SC2016 # the backquotes are the table's
    printf '| `%s` | %s | %s | %s× | %s | %s |\n' "$case" "$demo" "$floor_cpu" "$ratio" \
        "$(column_median 3)" "$(column_median 4)" >>"$work/table"
done
echo
echo "Medians; % of one core for the whole process, the demo's as a ratio to the floor's;"
echo "main: the demo's drawing thread, present: its presentation thread."
cat "$work/table"
