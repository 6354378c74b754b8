#!/usr/bin/env bash
# End-to-end checks of scrolldemo in a real window: an X server of its own (Xvfb) with a small
# window manager, the demo started from a copy of its assets, driven with xdotool and wmctrl and
# looked at through screenshots.
#
#   demo_window_test.sh CHECK SCROLLDEMO ASSETS_DIR
#
# CHECK is one of: window, picture, scale, fullscreen, close, escape, sound, no-music,
# no-picture, no-display, display-lost, window-destroyed, opengl-unused, sigterm, sigint,
# no-sound-device. With "-opengl" after it, the window is drawn through SDL's OpenGL renderer,
# as on a machine with a graphics driver, in place of the window's own surface that Xvfb gets.
# Every wait polls with a bounded timeout; everything started here is stopped on exit.
set -euo pipefail

check=$1
if [[ "$check" == *-opengl ]]; then
    check=${check%-opengl}
    export SDL_RENDER_DRIVER=opengl
fi
scrolldemo=$(realpath "$2")
assets=$(realpath "$3")

fail() {
    echo "FAIL ($check): $*" >&2
    exit 1
}

# shellcheck source=tests/e2e/x_session.sh
source "$(dirname "${BASH_SOURCE[0]}")/x_session.sh"

# Starts the demo in a copy of the assets, less the files named in `missing`, with the
# arguments given.
missing=()
start_demo() {
    mkdir -p "$work/run"
    cp -R "$assets"/. "$work/run/"
    for file in "${missing[@]}"; do
        rm "$work/run/$file"
    done
    # A background job of a script starts with SIGINT ignored; a user's Ctrl+C does not.
    start_in "$work/run" env --default-signal=INT "$scrolldemo" "$@"
}

demo_running() {
    kill -0 "$demo_pid" 2>/dev/null
}

demo_ended() {
    ! demo_running
}

# The demo's standard error holds one line matching PATTERN, beside the line that SDL's disk
# audio driver announces itself with; WHAT names the line's subject for the failure.
expect_one_line() {
    grep -v '^CRITICAL: ' "$work/stderr" >"$work/message" || true
    [ "$(wc -l <"$work/message")" = 1 ] && grep -q "$1" "$work/message" ||
        fail "expected the demo's one line about $2: $(cat "$work/stderr")"
}

# Without a sound device (a driver SDL does not have, or a device that cannot be opened, also
# through ALSA, whose library has lines of its own to say) the demo says so in one line and
# runs on, silent.
check_no_sound_device() {
    local driver
    for driver in bogus disk alsa; do
        mkdir -p "$work/run"
        cp -R "$assets"/. "$work/run/"
        start_in "$work/run" env SDL_AUDIODRIVER="$driver" AUDIODEV=no-such-device \
            SDL_DISKAUDIOFILE="$work/no-such-folder/audio.raw" "$scrolldemo"
        sleep 1
        demo_running || fail "$driver: the demo ended without a sound device: $(cat "$work/stderr")"
        expect_one_line '^scrolldemo: cannot open a sound device: .*[^ ]; the demo runs silent$' \
            "the sound device ($driver)"
        kill "$demo_pid"
        wait "$demo_pid" || true
        wait_for 5 bash -c '! xdotool search --name "^Kurvolino$" >/dev/null 2>&1' ||
            fail "$driver: the demo's window stayed after it ended"
    done
}

# Waits for the demo to end and sets demo_status.
wait_for_end() {
    wait_for "$1" demo_ended || return 1
    demo_status=0
    wait "$demo_pid" || demo_status=$?
}

focus() {
    xdotool windowactivate --sync "$1" >/dev/null 2>&1 || true
    wait_for 5 focused_is "$1"
}

focused_is() {
    [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ]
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

# What a 1x screenshot of the running demo shows: the bars' wheel colours, the green-only noise
# and the picture's rows that stay visible.
check_frame_colours() {
    for column in 0 100 320 500 639; do
        is_wheel_colour "$(screen_pixel "$column" 4)" ||
            fail "top bar at column $column: $(screen_pixel "$column" 4)"
        is_wheel_colour "$(screen_pixel "$column" 476)" ||
            fail "bottom bar at column $column: $(screen_pixel "$column" 476)"
    done
    # Left of the ghost rows' poles and below their lowest reach, only the noise shows.
    for row in 430 445 460; do
        for column in 10 60 120; do
            IFS=, read -r r g b <<<"$(screen_pixel "$column" "$row")"
            [ "$r" = 0 ] && [ "$b" = 0 ] || fail "noise at ($column, $row) is not green only: $r,$g,$b"
        done
    done
    check_picture_rows "$assets/horse.bmp"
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

case "$check" in
window)
    start_display
    start_demo
    geometry=$(xwininfo -id "$window")
    grep -q 'Width: 640$' <<<"$geometry" || fail "client width is not 640: $geometry"
    grep -q 'Height: 480$' <<<"$geometry" || fail "client height is not 480: $geometry"
    hints=$(xprop -id "$window" WM_NORMAL_HINTS)
    grep -q 'program specified minimum size: 640 by 480' <<<"$hints" &&
        grep -q 'program specified maximum size: 640 by 480' <<<"$hints" ||
        fail "the window can be resized: $hints"
    ;;
picture)
    start_display
    start_demo
    sleep 1
    screenshot
    check_frame_colours
    ;;
scale)
    start_display 1920x1080
    start_demo --scale=2
    geometry=$(xwininfo -id "$window")
    grep -q 'Width: 1280$' <<<"$geometry" && grep -q 'Height: 960$' <<<"$geometry" ||
        fail "the client area is not 1280x960: $geometry"
    hints=$(xprop -id "$window" WM_NORMAL_HINTS)
    grep -q 'program specified minimum size: 1280 by 960' <<<"$hints" &&
        grep -q 'program specified maximum size: 1280 by 960' <<<"$hints" ||
        fail "the window can be resized: $hints"
    sleep 1
    import -window "$window" "$work/shot.png"
    check_scaled_frame "$work/shot.png" 2
    ;;
fullscreen)
    start_display 1920x1080
    start_demo --fullscreen
    sleep 1
    import -window root "$work/shot.png"
    # The Screen at scale 2 in (320, 60)-(1599, 1019), black all round it.
    convert "$work/shot.png" -crop 1280x960+320+60 +repage "$work/screen.png"
    check_scaled_frame "$work/screen.png" 2
    border=$(convert "$work/shot.png" -fill black -draw 'rectangle 320,60 1599,1019' \
        -format '%[fx:maxima]' info:)
    [ "$border" = 0 ] || fail "the border round the Screen is not black"
    wmctrl -i -c "$window"
    focus "$window" || fail "the demo's window did not take the focus"
    xdotool key --window "$window" alt+F4
    sleep 1
    demo_running || fail "a close request or Alt+F4 ended the demo in full screen"
    xdotool keydown Escape
    sleep 0.3
    xdotool keyup Escape
    wait_for_end 2 || fail "Escape held did not end the demo in full screen"
    [ "$demo_status" = 0 ] || fail "the demo ended with status $demo_status"
    ;;
close)
    start_display
    start_demo
    wmctrl -i -c "$window"
    sleep 1
    demo_running && find_window || fail "a close request ended the demo"
    focus "$window" || fail "the demo's window did not take the focus"
    xdotool key --window "$window" alt+F4
    sleep 1
    demo_running && find_window || fail "Alt+F4 ended the demo"
    ;;
escape)
    start_display
    start_demo
    xmessage -geometry +700+600 "another window" &
    pids+=($!)
    wait_for 10 bash -c 'xdotool search --class xmessage | grep -q .' || fail "xmessage did not start"
    other=$(xdotool search --class xmessage | head -n 1)
    focus "$other" || fail "the other window did not take the focus"
    xdotool keydown Escape
    sleep 0.3
    xdotool keyup Escape
    sleep 0.5
    demo_running || fail "Escape in another window ended the demo"
    focus "$window" || fail "the demo's window did not take the focus"
    xdotool keydown Escape
    sleep 0.3
    xdotool keyup Escape
    wait_for_end 2 || fail "Escape held in the demo's window did not end it within two seconds"
    [ "$demo_status" = 0 ] || fail "the demo ended with status $demo_status"
    ;;
sound)
    start_display
    start_demo
    wait_for 5 audio_has_sound || fail "the music wrote only silence"
    ;;
no-music)
    start_display
    missing=(Zu_lom.xm)
    start_demo
    sleep 1.5
    demo_running || fail "the demo ended without its music"
    ! audio_has_sound || fail "sound was written without a music file"
    ;;
no-sound-device)
    start_display
    check_no_sound_device
    ;;
no-picture)
    start_display
    missing=(horse.bmp)
    start_demo
    sleep 1.5
    demo_running || fail "the demo ended without its picture"
    ;;
no-display)
    status=0
    (cd "$assets" && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER timeout 10 "$scrolldemo") \
        >"$work/stdout" 2>"$work/stderr" || status=$?
    [ "$status" = 1 ] || fail "exit status $status without a display, expected 1"
    [ "$(wc -l <"$work/stderr")" = 1 ] || fail "expected one line on standard error: $(cat "$work/stderr")"
    grep -q '^scrolldemo: ' "$work/stderr" || fail "the message does not name the program: $(cat "$work/stderr")"
    ;;
display-lost)
    start_display
    start_demo
    kill "$xvfb_pid"
    wait_for_end 5 || fail "the demo ran on after its display went away"
    [ "$demo_status" = 1 ] || fail "exit status $demo_status after the display went away, expected 1"
    expect_one_line '^scrolldemo: the display went away$' "its display"
    ;;
window-destroyed)
    start_display
    start_demo
    sleep 0.5
    xdotool windowclose "$window"
    wait_for_end 5 || fail "the demo ran on after its window was destroyed"
    [ "$demo_status" = 1 ] || fail "exit status $demo_status after the window was destroyed, expected 1"
    expect_one_line '^scrolldemo: .*window' "its window"
    ;;
opengl-unused)
    # Xvfb's OpenGL is a software rasteriser: the window is drawn without loading any of it.
    start_display
    start_demo
    sleep 1
    ! grep -E 'libGLX|_dri\.so|libLLVM|libgallium' "/proc/$demo_pid/maps" >"$work/opengl" ||
        fail "OpenGL was loaded: $(head -n 3 "$work/opengl")"
    ;;
sigterm | sigint)
    start_display
    start_demo
    kill -"${check#sig}" "$demo_pid"
    wait_for_end 2 || fail "${check^^} did not end the demo"
    ;;
*)
    fail "unknown check"
    ;;
esac
echo "ok ($check)"
