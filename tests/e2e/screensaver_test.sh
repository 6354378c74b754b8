#!/usr/bin/env bash
# End-to-end checks of scrolldemo as a screen saver's display mode, in an X server of its own:
# drawn into windows that host_window makes (as a screen saver host makes one) and, last, run
# by the real XScreenSaver daemon as an unprivileged user, on a build installed for a prefix of
# the check's own.
#
#   screensaver_test.sh CHECK SCROLLDEMO ASSETS_DIR HOST_WINDOW
#
# CHECK is one of: window-id, preview, resized, destroyed, signals, standard-options,
# command-line, settings, xscreensaver. Every wait polls with a bounded timeout; everything started here is stopped on
# exit.
set -euo pipefail

check=$1
scrolldemo=$(realpath "$2")
assets=$(realpath "$3")
host_window=$(realpath "$4")
source_dir=$(realpath "$(dirname "${BASH_SOURCE[0]}")/../..")

fail() {
    echo "FAIL (screensaver $check): $*" >&2
    exit 1
}

# shellcheck source=tools/x_session.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../tools/x_session.sh"

# Makes a host's window of WIDTH x HEIGHT (input-only with a third argument "input-only");
# sets `window` to its number.
make_host_window() {
    "$host_window" "$@" >"$work/host_window" &
    pids+=($!)
    wait_for 5 test -s "$work/host_window" || fail "host_window made no window"
    window=$(cat "$work/host_window")
}

# Starts the demo in a copy of the assets with the arguments given, SIGINT at its default.
start_saver() {
    mkdir -p "$work/run"
    cp -R "$assets"/. "$work/run/"
    launch_in "$work/run" env --default-signal=INT "$scrolldemo" "$@"
}

saver_running() {
    kill -0 "$demo_pid" 2>/dev/null
}

# Waits up to `1` seconds for the demo to end and sets demo_status.
wait_for_end() {
    wait_for "$1" bash -c "! kill -0 $demo_pid 2>/dev/null" || return 1
    demo_status=0
    wait "$demo_pid" || demo_status=$?
}

# A frame of the demo shows in `window`: its top bar at `1`, `2`.
frame_shown_at() {
    import -window "$window" -crop "1x1+$1+$2" -depth 8 txt:- >"$work/top.txt" 2>/dev/null ||
        return 1
    is_wheel_colour "$(awk 'NR == 2 { gsub(/[()]/, "", $2); print $2 }' "$work/top.txt")"
}

# Picture file `1` of an area of WIDTH x HEIGHT (`2`, `3`) shows the Screen at `4` times its size,
# centred, on black: blocks of a frame of the demo, and nothing but black round them.
check_centred() {
    local image=$1 width=$2 height=$3 scale=$4
    local left=$(((width - 640 * scale) / 2)) top=$(((height - 480 * scale) / 2))
    local right=$((left + 640 * scale - 1)) bottom=$((top + 480 * scale - 1))
    convert "$image" -crop "$((640 * scale))x$((480 * scale))+$left+$top" +repage "$work/screen.png"
    check_scaled_frame "$work/screen.png" "$scale"
    border=$(convert "$image" -fill black -draw "rectangle $left,$top $right,$bottom" \
        -format '%[fx:maxima]' info:)
    [ "$border" = 0 ] || fail "the border round the Screen is not black"
}

# A window smaller than the Screen shows its middle at scale 1, cropped: a 620x470 window the
# Screen's columns 10..629 and rows 5..474, so both bars only in part.
check_cropped_frame() {
    convert "$1" -background black -gravity center -extent 640x480 "$work/one.png"
    picture_as_screenshot "$work/one.png"
    for column in 100 320 500; do
        is_wheel_colour "$(screen_pixel "$column" 6)" ||
            fail "top bar at column $column: $(screen_pixel "$column" 6)"
        is_wheel_colour "$(screen_pixel "$column" 473)" ||
            fail "bottom bar at column $column: $(screen_pixel "$column" 473)"
    done
    check_noise_green_only
    local expected
    for row in 9 12; do
        for column in 30 60; do
            expected=$(picture_pixel "$assets/horse.bmp" "$column" "$row")
            [ "$(screen_pixel "$column" "$row")" = "$expected" ] ||
                fail "picture pixel ($column, $row) is $(screen_pixel "$column" "$row"), not $expected"
        done
    done
}

no_window_of_its_own() {
    ! xdotool search --name '^Kurvolino$' >/dev/null 2>&1
}

# Nothing on standard error but the line SDL's disk audio driver announces itself with.
printed_nothing() {
    ! grep -qv '^CRITICAL: ' "$work/stderr"
}

case "$check" in
window-id)
    # Into a window larger than twice the Screen: scale 2, centred on black, silent, with no
    # window of its own, the window's title untouched and no OpenGL loaded (Xvfb's would be a
    # software rasteriser); Escape held in the focused host's window does nothing, and --music
    # plays the song.
    start_display 1920x1080
    make_host_window 1400 1000
    start_saver --window-id="$window"
    wait_for 10 frame_shown_at 100 28 || fail "no frame in the window; stderr: $(cat "$work/stderr")"
    sleep 0.5
    import -window "$window" "$work/shot.png"
    check_centred "$work/shot.png" 1400 1000 2
    no_window_of_its_own || fail "the demo opened a window of its own"
    [ "$(xprop -id "$window" WM_NAME)" = 'WM_NAME(STRING) = "host window"' ] ||
        fail "the host's window was renamed: $(xprop -id "$window" WM_NAME)"
    ! grep -E 'libGLX|_dri\.so|libLLVM|libgallium' "/proc/$demo_pid/maps" >"$work/opengl" ||
        fail "OpenGL was loaded: $(head -n 3 "$work/opengl")"
    xdotool windowfocus --sync "$window"
    xdotool keydown Escape
    sleep 0.5
    xdotool keyup Escape
    saver_running || fail "Escape ended the demo in the host's window"
    ! audio_has_sound || fail "the screen saver played its music unasked"
    printed_nothing || fail "it printed: $(cat "$work/stderr")"
    kill "$demo_pid"
    wait_for_end 2 || fail "SIGTERM did not end the demo"

    start_saver -window-id "$((window))" --music
    wait_for 5 audio_has_sound || fail "--music wrote only silence"
    ;;
preview)
    # Into a window smaller than the Screen, as xscreensaver-settings' preview: scale 1, the
    # middle of the Screen.
    start_display
    make_host_window 620 470
    start_saver -window-id "$window"
    wait_for 10 frame_shown_at 100 1 || fail "no frame in the window; stderr: $(cat "$work/stderr")"
    sleep 0.5
    import -window "$window" "$work/shot.png"
    check_cropped_frame "$work/shot.png"
    ;;
resized)
    # The window's size followed: from the preview's to twice the Screen's and back again.
    start_display 1920x1080
    make_host_window 620 470
    start_saver --window-id="$window"
    wait_for 10 frame_shown_at 100 1 || fail "no frame in the window; stderr: $(cat "$work/stderr")"
    xdotool windowsize "$window" 1280 1024
    wait_for 5 frame_shown_at 100 40 || fail "the larger window shows no frame at scale 2"
    sleep 0.5
    import -window "$window" "$work/shot.png"
    check_centred "$work/shot.png" 1280 1024 2
    xdotool windowsize "$window" 620 470
    wait_for 5 frame_shown_at 100 1 || fail "the smaller window shows no frame at scale 1"
    ;;
destroyed)
    # The host destroying its window ends the demo at once, silently, with status 0.
    start_display
    make_host_window 640 480
    start_saver --window-id="$window"
    wait_for 10 frame_shown_at 100 4 || fail "no frame in the window; stderr: $(cat "$work/stderr")"
    xdotool windowclose "$window"
    wait_for_end 1 || fail "the demo ran on after its window was destroyed"
    [ "$demo_status" = 0 ] || fail "exit status $demo_status after the window was destroyed"
    printed_nothing || fail "it printed: $(cat "$work/stderr")"
    ;;
signals)
    # SIGTERM, SIGINT and SIGHUP each end it within 0.2 s, by the signal itself, as the host
    # expects of a display mode.
    start_display
    make_host_window 640 480
    for signal in TERM INT HUP; do
        start_saver --window-id="$window"
        wait_for 10 frame_shown_at 100 4 || fail "no frame in the window; stderr: $(cat "$work/stderr")"
        kill -"$signal" "$demo_pid"
        ended=false
        for _ in $(seq 20); do
            if ! kill -0 "$demo_pid" 2>/dev/null; then
                ended=true
                break
            fi
            sleep 0.01
        done
        "$ended" || fail "SIG$signal did not end the demo within 0.2 s"
        wait_for_end 1
        [ "$demo_status" = $((128 + $(kill -l "$signal"))) ] ||
            fail "exit status $demo_status after SIG$signal, not the signal's end"
    done
    ;;
standard-options)
    # XScreenSaver's standard options that the mode has no use for change nothing: with them it
    # draws into the window in XSCREENSAVER_WINDOW as --root alone does, printing nothing.
    start_display
    make_host_window 640 480
    export XSCREENSAVER_WINDOW=$window
    for options in "-window -mono -install -visual default --root" "-fps --root"; do
        read -r -a words <<<"$options"
        start_saver "${words[@]}"
        wait_for 10 frame_shown_at 100 4 ||
            fail "$options: no frame in the window; stderr: $(cat "$work/stderr")"
        no_window_of_its_own || fail "$options: the demo opened a window of its own"
        printed_nothing || fail "$options: it printed: $(cat "$work/stderr")"
        kill "$demo_pid"
        wait_for_end 2 || fail "$options: SIGTERM did not end the demo"
        [ "$demo_status" = $((128 + $(kill -l TERM))) ] ||
            fail "$options: exit status $demo_status after SIGTERM, not the signal's end"
    done
    ;;
command-line)
    # Window numbers that name none are refused before anything opens, and so are options that
    # are neither the program's nor XScreenSaver's standard ones; a number that names no window
    # on the display fails with one line and status 1. No window manager: without one SDL meets
    # the missing window on another path (window 1 ended the demo with status 0 there).
    start_x_server
    # status | all of standard error (regex) | environment | arguments
    while IFS='|' read -r expected_status expected_error environment arguments; do
        read -r -a variables <<<"$environment"
        read -r -a words <<<"$arguments"
        status=0
        (cd "$assets" && env -u XSCREENSAVER_WINDOW "${variables[@]}" timeout 10 "$scrolldemo" \
            "${words[@]}") >"$work/stdout" 2>"$work/stderr" || status=$?
        error=$(cat "$work/stderr")
        [ "$status" = "$expected_status" ] && [[ "$error" =~ $expected_error ]] ||
            fail "[$environment] scrolldemo $arguments: status $status, expected $expected_status; stderr: $error"
        [ ! -s "$work/stdout" ] || fail "[$environment] scrolldemo $arguments printed: $(cat "$work/stdout")"
    done <<EOF
2|^scrolldemo: --window-id wants a window's number, decimal or 0x hex, not "0x"$||--window-id=0x
2|^scrolldemo: --window-id wants a window's number, decimal or 0x hex, not "0"$|XSCREENSAVER_WINDOW=0x400001|-window-id 0
2|^scrolldemo: XSCREENSAVER_WINDOW wants a window's number, decimal or 0x hex, not "window"$|XSCREENSAVER_WINDOW=window|-root
2|^scrolldemo: option '--window-id' needs a value.Try 'scrolldemo --help' for more information.$||-window-id
2|^scrolldemo: --fullscreen draws into no screen saver's window.Try 'scrolldemo --help' for more information.$||--root --fullscreen
2|^scrolldemo: option '-visual' needs a value.Try 'scrolldemo --help' for more information.$||--root -visual
2|^scrolldemo: unknown option '-w'.Try 'scrolldemo --help' for more information.$||--root -windows
2|^scrolldemo: unknown option '--mono'.Try 'scrolldemo --help' for more information.$||--root --mono
1|^scrolldemo: cannot draw into the X window 0x7ffffff: no such window$||--window-id=0x7ffffff
1|^scrolldemo: cannot draw into the X window 0x7ffffff: no such window$|XSCREENSAVER_WINDOW=134217727|
1|^scrolldemo: cannot draw into the X window 0x1: no such window$||--window-id=1
1|^scrolldemo: cannot draw into the X window 0x1: no such window$|XSCREENSAVER_WINDOW=1|
EOF
    # A window that takes only input cannot be drawn into.
    make_host_window 640 480 input-only
    status=0
    (cd "$assets" && env -u XSCREENSAVER_WINDOW timeout 10 "$scrolldemo" --window-id="$window") \
        2>"$work/stderr" || status=$?
    [ "$status" = 1 ] && [ "$(cat "$work/stderr")" = \
        "scrolldemo: cannot draw into the X window $window: it is an input-only window" ] ||
        fail "an input-only window: status $status; stderr: $(cat "$work/stderr")"
    ;;
settings)
    # The settings file is well-formed XML with what XScreenSaver reads of it; the desktop
    # entry for other hosts is valid.
    xml="$source_dir/dist/screensaver/kurvolino.xml"
    xmllint --noout "$xml" || fail "kurvolino.xml is not well-formed"
    value() {
        xmllint --xpath "string($1)" "$xml"
    }
    [ "$(value /screensaver/@name)" = kurvolino ] || fail "the mode's name is not kurvolino"
    [ "$(value /screensaver/@_label)" = Kurvolino ] || fail "the mode's label is not Kurvolino"
    [ "$(value /screensaver/command/@arg)" = --root ] || fail "the command does not pass --root"
    [ "$(value "/screensaver/boolean[@id='music']/@_label")" = "Play the music" ] &&
        [ "$(value "/screensaver/boolean[@id='music']/@arg-set")" = --music ] ||
        fail "no \"Play the music\" checkbox setting --music"
    [ "$(value "/screensaver/number[@id='scale']/@arg")" = "--scale=%" ] &&
        [ "$(value "/screensaver/number[@id='scale']/@low")" = 1 ] &&
        [ "$(value "/screensaver/number[@id='scale']/@high")" = 8 ] ||
        fail "no scale of 1..8 setting --scale"
    description=$(value "normalize-space(/screensaver/_description)")
    [ -n "$description" ] && [ "$(wc -l <<<"$description")" = 1 ] ||
        fail "the description is not one line"
    sed -e 's|@KURVOLINO_EXEC_DISPLAY_MODE@|"/usr/libexec/xscreensaver/kurvolino"|' \
        -e 's|@KURVOLINO_TRY_EXEC_DISPLAY_MODE@|/usr/libexec/xscreensaver/kurvolino|' \
        "$source_dir/dist/screensaver/kurvolino.desktop.in" >"$work/kurvolino.desktop"
    desktop-file-validate "$work/kurvolino.desktop" || fail "the desktop entry is not valid"
    grep -qx 'TryExec=/usr/libexec/xscreensaver/kurvolino' "$work/kurvolino.desktop" ||
        fail "the desktop entry has no TryExec"
    ;;
xscreensaver)
    # The real daemon runs the installed display mode full screen on -activate and ends it on
    # -deactivate, leaving no process behind. It runs nothing as root: a user of the check's
    # own runs it, with a ~/.xscreensaver that lists only this mode, installed for the prefix
    # $KURVOLINO_PREFIX (tests/e2e/prefix_build.sh).
    prefix=${KURVOLINO_PREFIX:?the folder of the installed build}
    chmod a+rx "$work"
    # (through a link: the daemon's programs line splits at the space in the prefix's name)
    ln -s "$prefix" "$work/prefix"
    mode="$work/prefix/libexec/xscreensaver/kurvolino"
    [ -x "$mode" ] || fail "no display mode installed at $mode"
    user=kurvolino-saver
    id -u "$user" >/dev/null 2>&1 || useradd --create-home --shell /bin/bash "$user"
    runuser -u "$user" -- test -x "$mode" ||
        fail "$user cannot run $mode: a folder above it is closed to other users"
    home=$(getent passwd "$user" | cut -d: -f6)
    # Whatever an earlier run of this check left: nothing of it may be running now.
    ! pgrep -u "$user" >/dev/null || fail "processes of $user are running before the check"
    cat >"$home/.xscreensaver" <<EOF
mode:		one
selected:	0
timeout:	1:00:00
cycle:		0:00:00
lock:		False
fade:		False
unfade:		False
splash:		False
dpmsEnabled:	False
programs:	"Kurvolino" $mode --root \\n
EOF
    chown "$user:" "$home/.xscreensaver"
    start_display 1920x1080
    as_user() {
        runuser -u "$user" -- env -i HOME="$home" DISPLAY="$DISPLAY" PATH=/usr/bin:/bin \
            SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null "$@"
    }
    as_user xscreensaver --no-splash >"$work/xscreensaver.log" 2>&1 &
    pids+=($!)
    wait_for 10 as_user xscreensaver-command --time >/dev/null 2>&1 ||
        fail "the daemon did not start: $(cat "$work/xscreensaver.log")"
    as_user xscreensaver-command --activate >/dev/null
    wait_for 10 pgrep -u "$user" -x scrolldemo >/dev/null ||
        fail "the daemon ran no scrolldemo: $(cat "$work/xscreensaver.log")"
    window=root
    wait_for 10 frame_shown_at 960 68 || fail "no frame full screen: $(cat "$work/xscreensaver.log")"
    sleep 0.5
    import -window root "$work/shot.png"
    check_centred "$work/shot.png" 1920 1080 2
    as_user xscreensaver-command --deactivate >/dev/null
    wait_for 5 bash -c "! pgrep -u $user -x scrolldemo >/dev/null" ||
        fail "scrolldemo still runs after -deactivate"
    ! pgrep -u "$user" -f "$mode" >/dev/null || fail "the display mode's script still runs"
    as_user xscreensaver-command --exit >/dev/null || true
    wait_for 5 bash -c "! pgrep -u $user >/dev/null" || fail "processes of $user stayed: $(pgrep -a -u "$user")"
    ;;
*)
    fail "no such check"
    ;;
esac
