#!/usr/bin/env bash
# End-to-end checks of scrolldemo in a real window: an X server of its own (Xvfb) with a small
# window manager, the demo started from a copy of its assets, driven with xdotool and wmctrl and
# looked at through screenshots.
#
#   demo_window_test.sh CHECK SCROLLDEMO ASSETS_DIR
#
# CHECK is one of: window, picture, scale, scale-too-large, scale-auto, fullscreen,
# fullscreen-toggle, resized-to-screen, close, clean-exit, escape, sound, no-music,
# no-sound-device, no-picture, no-display, display-lost, window-destroyed, opengl-unused,
# sigterm, sigint, wayland, wayland-scaled, wayland-toggle, wayland-lost, installed-folder.
# With "-opengl" after it, the window is drawn through SDL's OpenGL renderer, as on a machine
# with a graphics driver, in place of the window's own surface that Xvfb gets.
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

# shellcheck source=tools/x_session.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../tools/x_session.sh"

# Starts the demo in a copy of the assets, less the files named in `missing`, with the
# arguments given.
missing=()
start_demo() {
    mkdir -p "$work/run"
    cp -R "$assets"/. "$work/run/"
    for file in "${missing[@]}"; do
        rm "$work/run/$file"
    done
    rm -f "$work/audio.raw"
    # A background job of a script starts with SIGINT ignored; a user's Ctrl+C does not.
    start_in "$work/run" env --default-signal=INT "$scrolldemo" "$@"
    # The sound device opens once the window is made: from then on a check acts on the demo's
    # window, not on one that SDL may still be making on a busy machine.
    wait_for 10 test -e "$work/audio.raw" || fail "the sound device did not open"
}

demo_running() {
    kill -0 "$demo_pid" 2>/dev/null
}

demo_ended() {
    ! demo_running
}

window_gone() {
    ! xdotool search --name '^Kurvolino$' >/dev/null 2>&1
}

# Ends the demo and waits until its window has gone.
stop_demo() {
    kill "$demo_pid" 2>/dev/null || true
    wait "$demo_pid" 2>/dev/null || true
    wait_for 5 window_gone || fail "the demo's window stayed after it ended"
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

# The client area's size as WIDTHxHEIGHT.
client_size() {
    xwininfo -id "$window" | awk '$1 == "Width:" { width = $2 } $1 == "Height:" { height = $2 }
        END { print width "x" height }'
}

size_is() {
    [ "$(client_size)" = "$1" ]
}

# On a 1920x1080 display (the X server's, unless a window is named): the Screen at scale 2 in
# (320, 60)-(1599, 1019), black all round it but for the rectangle `pointer_area`, where set.
pointer_area=""
check_centred_at_scale_2() {
    import -window "${1:-root}" "$work/shot.png"
    convert "$work/shot.png" -crop 1280x960+320+60 +repage "$work/screen.png"
    check_scaled_frame "$work/screen.png" 2
    border=$(convert "$work/shot.png" -fill black -draw 'rectangle 320,60 1599,1019' \
        ${pointer_area:+-draw "rectangle $pointer_area"} -format '%[fx:maxima]' info:)
    [ "$border" = 0 ] || fail "the border round the Screen is not black"
}

# True once weston's output shows the top bar of a frame at scale 2.
wayland_frame_shown() {
    demo_running || fail "the demo ended; stderr: $(cat "$work/stderr")"
    import -window "$weston_window" -crop 1x1+960+68 -depth 8 txt:- >"$work/top.txt" 2>/dev/null ||
        return 1
    is_wheel_colour "$(awk 'NR == 2 { gsub(/[()]/, "", $2); print $2 }' "$work/top.txt")"
}

# True once weston's output shows its desktop, not black, at a corner of the full-screen Screen.
desktop_shown() {
    demo_running || fail "the demo ended; stderr: $(cat "$work/stderr")"
    [ "$(import -window "$weston_window" -crop 1x1+100+1000 -depth 8 txt:- 2>/dev/null |
        awk 'NR == 2 { gsub(/[()]/, "", $2); print $2 }')" != 0,0,0 ]
}

# True once the demo has printed `1` lines besides those of SDL's disk audio driver.
lines_printed() {
    [ "$(grep -vc '^CRITICAL: ' "$work/stderr")" -ge "$1" ]
}

# The demo from a copy of its files through SDL's Wayland driver, under weston with SHELL on a
# 1920x1080 output nested in the X server, or one of OUTPUT_SIZE in logical units with weston's
# OPTIONS; libdecor, finding no plugins, has its complaint kept off the terminal.
start_under_weston() {
    start_display 2000x1200
    start_weston "${2:-1920x1080}" "$1" "${@:3}"
    mkdir "$work/run"
    cp -R "$assets"/. "$work/run/"
    launch_in "$work/run" env SDL_VIDEODRIVER=wayland LIBDECOR_PLUGIN_DIR="$work/no-plugins" \
        "$scrolldemo"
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
scale-too-large)
    start_display
    start_demo --scale=2
    size_is 640x480 || fail "the client area is not 640x480: $(client_size)"
    wait_for 5 lines_printed 1 || fail "nothing said about the scale"
    expect_one_line "^scrolldemo: --scale=2 does not fit the display's usable 1024x768; showing --scale=1$" \
        "the scale"
    ;;
scale-auto)
    start_display 1920x1080
    start_demo --scale=auto
    size_is 1280x960 || fail "the client area is not 1280x960: $(client_size)"
    sleep 1
    ! lines_printed 1 || fail "it printed: $(cat "$work/stderr")"
    ;;
fullscreen)
    start_display 1920x1080
    start_demo --fullscreen
    sleep 1
    check_centred_at_scale_2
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
fullscreen-toggle)
    start_display 1920x1080
    # A run for each, as the picture's rows checked stay visible only for the first seconds.
    for keys in F11 alt+Return; do
        start_demo
        focus "$window" || fail "the demo's window did not take the focus"
        xdotool key "$keys"
        wait_for 5 size_is 1920x1080 || fail "$keys did not fill the screen: $(client_size)"
        sleep 1
        check_centred_at_scale_2
        xdotool key "$keys"
        wait_for 5 size_is 640x480 || fail "$keys did not bring the window back: $(client_size)"
        sleep 0.5
        demo_running || fail "the demo ended"
        stop_demo
    done
    ;;
resized-to-screen)
    start_display 1920x1080
    start_demo
    # As a window manager that makes the window full screen, regardless of its fixed size:
    # openbox itself would refuse.
    kill "$openbox_pid"
    wait "$openbox_pid" 2>/dev/null || true
    xdotool windowmove "$window" 0 0 windowsize "$window" 1920 1080
    wait_for 5 size_is 1920x1080 || fail "the window was not resized: $(client_size)"
    sleep 1
    check_centred_at_scale_2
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
clean-exit)
    # Shown for a moment, then ended by Escape: status 0 and not a line on stderr, also under
    # the sanitizers, whose reports (a leak, say) would change both.
    start_display
    start_demo
    sleep 1
    focus "$window" || fail "the demo's window did not take the focus"
    xdotool keydown Escape
    wait_for_end 20 || fail "Escape held did not end the demo"
    xdotool keyup Escape
    [ "$demo_status" = 0 ] || fail "the demo ended with status $demo_status: $(cat "$work/stderr")"
    ! lines_printed 1 || fail "it printed: $(cat "$work/stderr")"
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
    # Without a display an accepted command line ends with status 1 and one line saying why in
    # the user's terms; a refused one ends with status 2 before any window would open. No X
    # server holds display 9999: Xvfb -displayfd takes the lowest free number, and the number of
    # one that has just ended may be taken again at once by a check running beside this one.
    gone_display=:9999
    mkdir "$work/runtime"
    window_error="^scrolldemo: cannot open a 640x480 window: "
    try_help="Try 'scrolldemo --help' for more information."
    # status | all of standard error (regex) | environment | arguments
    while IFS='|' read -r expected_status expected_error environment arguments; do
        read -r -a variables <<<"$environment"
        read -r -a words <<<"$arguments"
        status=0
        (cd "$assets" && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER \
            XDG_RUNTIME_DIR="$work/runtime" "${variables[@]}" timeout 10 "$scrolldemo" \
            "${words[@]}") >"$work/stdout" 2>"$work/stderr" || status=$?
        error=$(cat "$work/stderr")
        [ "$status" = "$expected_status" ] && [[ "$error" =~ $expected_error ]] ||
            fail "[$environment] scrolldemo $arguments: status $status, expected $expected_status; stderr: $error"
        [ ! -s "$work/stdout" ] || fail "[$environment] scrolldemo $arguments printed: $(cat "$work/stdout")"
    done <<EOF
1|${window_error}no display: neither DISPLAY nor WAYLAND_DISPLAY is set$||
1|${window_error}no display: neither DISPLAY nor WAYLAND_DISPLAY is set$|DISPLAY= WAYLAND_DISPLAY=|--scale=auto
1|${window_error}no display: the X display "$gone_display" \(DISPLAY\) could not be opened$|DISPLAY=$gone_display|
1|${window_error}no display: the Wayland display "none" \(WAYLAND_DISPLAY\) could not be opened$|WAYLAND_DISPLAY=none|--fullscreen
1|${window_error}no display: neither the X display "$gone_display" \(DISPLAY\) nor the Wayland display "none" \(WAYLAND_DISPLAY\) could be opened$|DISPLAY=$gone_display WAYLAND_DISPLAY=none|
1|${window_error}SDL's video driver "offscreen" shows nothing$|SDL_VIDEODRIVER=offscreen|
2|^scrolldemo: --scale and --fullscreen cannot be used together.$try_help$||--scale=2 --fullscreen
2|^scrolldemo: --scale and --fullscreen cannot be used together.$try_help$|DISPLAY=$gone_display|--fullscreen --scale=auto
1|${window_error}no display: neither DISPLAY nor WAYLAND_DISPLAY is set$||--rate=1000
1|${window_error}no display: neither DISPLAY nor WAYLAND_DISPLAY is set$||--rate=display
2|^scrolldemo: --scale wants a whole number 1..8 or auto, not "automatic"$||--scale=automatic
2|^scrolldemo: --rate wants a whole number 1..1000 or display, not "fast"$||--rate=fast
EOF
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
    # Closed once the window is the demo's (the music starts after it is made), not while SDL
    # still makes it, which a busy machine can stretch past a fixed wait.
    wait_for 10 audio_has_sound || fail "the music wrote only silence"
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
wayland | wayland-scaled)
    # Weston's kiosk shell makes the window full screen, as a window manager may. Weston draws
    # the pointer itself, at times in its output's top left corner. On an output scaled 2x, 960x540
    # logical units in 1920x1080 pixels, the full-screen window's buffers are of its pixels: every
    # Screen pixel a sharp 2x2 block of the output's pixels, where a buffer of its logical size
    # would be stretched by weston.
    if [ "$check" = wayland-scaled ]; then
        start_under_weston kiosk-shell.so 960x540 --scale=2
        pointer_area="0,0 63,63"
    else
        start_under_weston kiosk-shell.so
        pointer_area="0,0 31,31"
    fi
    wait_for 10 wayland_frame_shown || fail "no frame appeared; stderr: $(cat "$work/stderr")"
    sleep 0.5
    check_centred_at_scale_2 "$weston_window"
    ! lines_printed 1 || fail "it printed: $(cat "$work/stderr")"
    focus "$weston_window" || fail "weston's window did not take the focus"
    xdotool keydown Escape
    sleep 0.3
    xdotool keyup Escape
    wait_for_end 2 || fail "Escape held did not end the demo"
    [ "$demo_status" = 0 ] || fail "the demo ended with status $demo_status"
    ;;
wayland-toggle)
    # F11 under weston's desktop shell, which lets the window be one: full screen at scale 2,
    # centred on black, on a 1920x1080 output, back to the window, where the desktop shows round
    # it, and full screen again, each size's buffers made anew. The picture's rows checked stay
    # visible only for the first seconds, so only the first full screen is looked at whole.
    start_under_weston desktop-shell.so
    pointer_area="0,0 31,31"
    wait_for 10 desktop_shown || fail "weston's desktop did not show"
    sleep 0.5
    focus "$weston_window" || fail "weston's window did not take the focus"
    xdotool key F11
    wait_for 5 wayland_frame_shown || fail "F11 did not fill the screen"
    sleep 0.3
    check_centred_at_scale_2 "$weston_window"
    xdotool key F11
    wait_for 5 desktop_shown || fail "F11 did not bring the window back"
    xdotool key F11
    wait_for 5 wayland_frame_shown || fail "F11 did not fill the screen again"
    ! lines_printed 1 || fail "it printed: $(cat "$work/stderr")"
    ;;
wayland-lost)
    # Weston killed under the demo: as under X11, one line and status 1, not a run on with no
    # window.
    start_under_weston kiosk-shell.so
    wait_for 10 wayland_frame_shown || fail "no frame appeared; stderr: $(cat "$work/stderr")"
    # The music starts once the window is made: a compositor killed while SDL still makes it
    # leaves SDL waiting in a loop that never ends, a case this check is not about.
    wait_for 10 audio_has_sound || fail "the music wrote only silence"
    kill "$weston_pid"
    wait "$weston_pid" 2>/dev/null || true
    wait_for_end 5 || fail "the demo ran on after its compositor went away"
    [ "$demo_status" = 1 ] || fail "exit status $demo_status after the compositor went away, expected 1"
    expect_one_line '^scrolldemo: the display went away$' "its display"
    ;;
installed-folder)
    # Typed as a bare command in a folder that holds neither file, the installed demo reads
    # both from its installed folder and says nothing; with one of them there, or with -C, it
    # reads the working directory as ever. On the build installed for the prefix
    # $KURVOLINO_PREFIX (tests/e2e/prefix_build.sh), with a space in it, which the hint quotes so
    # that it can be typed as shown.
    prefix=${KURVOLINO_PREFIX:?the folder of the installed build}
    scrolldemo="$prefix/games/scrolldemo"
    installed="$prefix/share/games/kurvolino"
    start_display
    mkdir "$work/empty" "$work/picture-only"
    cp "$assets/horse.bmp" "$work/picture-only/"
    hint="(scrolldemo -C '$installed' finds the installed one)"

    start_in "$work/empty" "$scrolldemo"
    sleep 1
    screenshot
    check_picture_rows "$installed/horse.bmp"
    wait_for 5 audio_has_sound || fail "the music wrote only silence"
    ! lines_printed 1 || fail "it printed: $(cat "$work/stderr")"
    stop_demo

    start_in "$work/picture-only" "$scrolldemo"
    wait_for 5 lines_printed 1 || fail "nothing said about the music"
    sleep 0.5
    grep -v '^CRITICAL: ' "$work/stderr" >"$work/message"
    [ "$(cat "$work/message")" = "scrolldemo: \"Zu_lom.xm\" in $work/picture-only: cannot open: No such file or directory; the demo runs silent $hint" ] ||
        fail "the line about the music: $(cat "$work/message")"
    stop_demo

    start_in "$work" "$scrolldemo" -C "$work/empty"
    wait_for 5 lines_printed 2 || fail "expected two lines: $(cat "$work/stderr")"
    grep -v '^CRITICAL: ' "$work/stderr" >"$work/message"
    grep -qxF "scrolldemo: \"Zu_lom.xm\" in $work/empty: cannot open: No such file or directory; the demo runs silent $hint" "$work/message" &&
        grep -qxF "scrolldemo: \"horse.bmp\" in $work/empty: cannot open: No such file or directory; the demo runs without its picture $hint" "$work/message" ||
        fail "the lines with -C: $(cat "$work/message")"
    ;;
*)
    fail "unknown check"
    ;;
esac
echo "ok ($check)"
