# shellcheck shell=bash
# What the window checks (tests/e2e, tests/windows) and tools/bench-window.sh share, sourced by
# each; beside tools/lib.sh, so that tools/ never reaches into tests/. It adds to lib.sh (the
# scratch folder $work, the processes started in the background, stopped on exit, polling, an X
# server of its own with a window manager) weston nested in it, the demo's window, the colours
# of pixels on screen and in picture files, and what a frame of the demo shows.
# The sourcing script sets `set -euo pipefail` and may define its own fail MESSAGE (one line on
# stderr, exit 1) first.

# shellcheck source=tools/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
make_work

# Starts weston inside the X server, as one window of its own with an output of the size given
# (WIDTHxHEIGHT), the shell given and any further options of weston's, and points Wayland
# clients at it: sets XDG_RUNTIME_DIR, WAYLAND_DISPLAY, weston_pid and weston_window. Its X11
# backend, since SDL's own start fails under its headless one.
start_weston() {
    mkdir -m 700 "$work/runtime"
    export XDG_RUNTIME_DIR="$work/runtime"
    weston --backend=x11-backend.so --socket=kurvolino --width="${1%x*}" --height="${1#*x}" \
        --shell="$2" "${@:3}" >"$work/weston.log" 2>&1 &
    weston_pid=$!
    pids+=("$weston_pid")
    wait_for 10 weston_window_up || fail "weston did not start: $(cat "$work/weston.log")"
    export WAYLAND_DISPLAY=kurvolino
}

weston_window_up() {
    weston_window=$(sed -n 's/.* x11 output .*, window id \([0-9]*\)$/\1/p' "$work/weston.log")
    [ -n "$weston_window" ] && [ -S "$XDG_RUNTIME_DIR/kurvolino" ]
}

# Sets `window` to the demo's window; false while there is none.
find_window() {
    window=$(xdotool search --name '^Kurvolino$' 2>/dev/null | head -n 1)
    [ -n "$window" ]
}

# Starts `command...` in folder `run` with its audio going to $work/audio.raw and its output to
# $work/stdout and $work/stderr; sets demo_pid.
launch_in() {
    local run=$1
    shift
    (
        cd "$run" || exit
        SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/audio.raw" \
            exec "$@" >"$work/stdout" 2>"$work/stderr"
    ) &
    demo_pid=$!
    pids+=("$demo_pid")
}

# As launch_in, then waits for its window on the X server.
start_in() {
    launch_in "$@"
    wait_for 10 find_window || fail "no window titled Kurvolino appeared; stderr: $(cat "$work/stderr")"
}

audio_has_sound() {
    [ -s "$work/audio.raw" ] && [ -n "$(tr -d '\0' <"$work/audio.raw" | head -c 1)" ]
}

# Screenshot of the demo's client area as "x,y: (r,g,b)" lines in $work/shot.txt.
screenshot() {
    import -window "$window" -depth 8 txt:- >"$work/shot.txt"
}

# The colour of one pixel of the last screenshot as "r,g,b".
screen_pixel() {
    awk -v key="$1,$2:" '$1 == key { gsub(/[()]/, "", $2); print $2; exit }' "$work/shot.txt"
}

# Little-endian unsigned number of `2` bytes at offset `3` of file `1`.
file_number() {
    od -An -tu"$2" -j "$3" -N "$2" --endian=little "$1" | tr -d ' '
}

# The colour of one pixel of an 8-bit BMP file as "r,g,b": its palette entry (blue, green, red).
picture_pixel() {
    local file=$1 column=$2 row=$3
    local pixels width height
    pixels=$(file_number "$file" 4 10)
    width=$(file_number "$file" 4 18)
    height=$(file_number "$file" 4 22)
    local stride=$(((width + 3) / 4 * 4))
    local index
    index=$(file_number "$file" 1 $((pixels + (height - 1 - row) * stride + column)))
    od -An -tu1 -j $((54 + 4 * index)) -N 3 "$file" | awk '{ print $3 "," $2 "," $1 }'
}

# Rows 9-12 of the picture in BMP file `1` stay visible between the top bar and the first ghost
# row of the last screenshot.
check_picture_rows() {
    local expected row column
    for row in 9 12; do
        for column in 0 30 60; do
            expected=$(picture_pixel "$1" "$column" "$row")
            [ "$(screen_pixel "$column" "$row")" = "$expected" ] ||
                fail "picture pixel ($column, $row) is $(screen_pixel "$column" "$row"), not $expected"
        done
    done
}

# The pixels of a picture file as the lines of a screenshot.
picture_as_screenshot() {
    convert "$1" -depth 8 txt:- >"$work/shot.txt"
}

is_wheel_colour() {
    # Every colour of the wheel has one channel at 255 and one at 0.
    local r g b
    IFS=, read -r r g b <<<"$1"
    { [ "$r" = 255 ] || [ "$g" = 255 ] || [ "$b" = 255 ]; } &&
        { [ "$r" = 0 ] || [ "$g" = 0 ] || [ "$b" = 0 ]; }
}

# What a 1x screenshot of the running demo shows at any time: the bars' wheel colours and the
# green-only noise.
check_bars_and_noise() {
    for column in 0 100 320 500 639; do
        is_wheel_colour "$(screen_pixel "$column" 4)" ||
            fail "top bar at column $column: $(screen_pixel "$column" 4)"
        is_wheel_colour "$(screen_pixel "$column" 476)" ||
            fail "bottom bar at column $column: $(screen_pixel "$column" 476)"
    done
    check_noise_green_only
}

# Left of the ghost rows' poles and below their lowest reach, only the noise shows.
check_noise_green_only() {
    local row column r g b
    for row in 430 445 460; do
        for column in 10 60 120; do
            IFS=, read -r r g b <<<"$(screen_pixel "$column" "$row")"
            [ "$r" = 0 ] && [ "$b" = 0 ] || fail "noise at ($column, $row) is not green only: $r,$g,$b"
        done
    done
}

# The bars, the noise and the rows of the picture in "$assets/horse.bmp" that stay visible.
check_frame_colours() {
    check_bars_and_noise
    check_picture_rows "${assets:?}/horse.bmp"
}

# Checks that a 640x480 Screen shown at `scale` in picture file `1` is made of scale x scale
# blocks of one colour, but for a few rows torn by a frame in flight, and that the Screen the
# blocks make is a frame of the demo.
check_scaled_frame() {
    local image=$1 scale=$2
    local width=$((640 * scale)) height=$((480 * scale))
    convert "$image" -sample 640x480! "$work/one.png"
    convert "$work/one.png" -sample "${width}x${height}!" "$work/blocks.png"
    local differing
    differing=$(compare -metric AE "$image" "$work/blocks.png" null: 2>&1 || true)
    [ "$differing" -le $((4 * width)) ] || fail "$differing pixels break the ${scale}x${scale} blocks"
    picture_as_screenshot "$work/one.png"
    check_frame_colours
}
