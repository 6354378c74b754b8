#!/usr/bin/env bash
# Checks of the Windows build under Wine, each in an X server and a Wine prefix of its own:
# the cross-built unit tests, scrolldemo-frames and rlesample byte for byte against the Linux
# build, the demo's window, picture, music and exit, its boxes, the screen saver, and the zip's
# files.
#
#   windows_test.sh CHECK WINDOWS_BUILD_DIR
#
# CHECK is one of: unit-tests, frames, frame-refused, rlesample, rlesample-key,
# rlesample-console, unicode-folder, failed-writes, zip, resources, command-lines, window,
# box-refused, box-music, box-none, screen-saver-key, screen-saver-click, screen-saver-wheel,
# screen-saver-move, screen-saver-diagonal, screen-saver-preview, screen-saver-boxes, dpi-192. WINDOWS_BUILD_DIR is
# tools/build-windows.sh's build of the project, beside which lie its zip and the Wine prefix
# the checks start from (made once, by the first check to need it); the Linux programs to match
# are the ci preset's. tools/test-windows.sh builds both and runs every check. Every wait polls
# with a bounded timeout; everything started here is stopped on exit.
set -euo pipefail

check=$1
project=$(realpath "$2")
root=$(realpath "$(dirname "${BASH_SOURCE[0]}")/../..")
cd "$root"

fail() {
    echo "FAIL (windows $check): $*" >&2
    exit 1
}

# shellcheck source=tools/x_session.sh
source tools/x_session.sh

linux=$root/build/ci
version=$(project_version)
zip_file=$(dirname "$project")/kurvolino-$version-win64.zip
base_prefix=$(dirname "$project")/wine-prefix
folder=kurvolino-$version-win64
unpacked=$work/unpacked/$folder

# Wine's own processes go before the X server they are connected to, and the check's copy of
# the prefix with them.
stop_wine() {
    wineserver -k 2>/dev/null || true
    tmux -L "kurvolino-windows-$$" kill-server 2>/dev/null || true
    [ -z "${prefix_copy:-}" ] || rm -rf "$prefix_copy"
}
exit_hooks+=(stop_wine)

# No window manager: Wine draws the windows' frames itself (Managed=N below), and a run does
# not wait for one at exit. Space for the demo at scale 2 (1280x960) too.
start_x_server 1600x1200

export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# Wine reads Unix file names in the locale's character set: under the C locale, which a machine
# with no locale set gives, it cannot reach a folder named outside ASCII (unicode-folder).
export LC_ALL=C.UTF-8
# The prefix every check copies: made once, without the .NET and HTML runtimes that Wine would
# offer to install, by the first check that finds none; the others wait for it.
# Made only when it holds Wine's own kernel32.dll: a wineboot cut short leaves the registry
# without the system's files, and every check would fail on it; a second try mends that.
prefix_made() {
    [ -f "$base_prefix/drive_c/windows/system32/kernel32.dll" ]
}
(
    flock 9
    for try in 1 2; do
        prefix_made && break
        rm -rf "$base_prefix"
        WINEPREFIX=$base_prefix wineboot -i >"$work/wineboot-$try.log" 2>&1 || true
        WINEPREFIX=$base_prefix wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f \
            >/dev/null 2>&1 || true
        WINEPREFIX=$base_prefix wineserver -w
    done
    prefix_made || fail "wineboot made no Wine prefix: $(tail -n 5 "$work/wineboot-2.log")"
) 9>"$base_prefix.lock"
# A copy of its own, so that checks run side by side, each with its wineserver, and a change to
# the registry stays in its check. The programs and libraries Wine installed are only read:
# linked, not copied; every other file (the registry, .ini files) is a copy. It lies beside the
# prefix it copies, as links cannot cross file systems (a /tmp in memory).
prefix_copy=$(mktemp -d "$base_prefix-check-XXXXXX")
export WINEPREFIX=$prefix_copy/prefix
cp -a --link "$base_prefix" "$WINEPREFIX"
find "$WINEPREFIX" -type f ! \( -name '*.dll' -o -name '*.exe' -o -name '*.drv' -o -name '*.sys' \) \
    -exec sh -c 'for file; do cp -p "$file" "$file.copy" && mv "$file.copy" "$file"; done' sh {} +

# Whether the Windows program's output $2 is the Linux program's $1, each line ended CR LF.
same_but_crlf() {
    sed 's/$/\r/' "$1" | cmp -s - "$2"
}

unpack_zip() {
    unzip -q "$zip_file" -d "$work/unpacked"
}

# Frames 0, 700 and 1999 of seed 1 in $work/frames/linux, and the music of frames 1..600 in
# $work/frames/linux.wav, as the Linux build makes them.
linux_frames() {
    mkdir -p "$work/frames"
    cp assets/horse.bmp assets/Zu_lom.xm "$work/frames/"
    (
        cd "$work/frames"
        "$linux/programs/scrolldemo-frames/scrolldemo-frames" --seed 1 --raw --out linux 0 700 1999
        "$linux/programs/scrolldemo-frames/scrolldemo-frames" --music linux.wav 1..600
    )
}

# Runs rlesample ($2...) in folder $1 on standard input; stdout and the status land there.
run_rlesample() {
    local folder=$1
    shift
    local status=0
    (cd "$folder" && "$@" >stdout 2>stderr) || status=$?
    echo "$status" >"$folder/status"
}

# The source of each case, in folder $2; a folder in its place is refused with one line.
make_input() {
    case $1 in
    empty) : >"$2/sampletxt.txt" ;;
    long-runs) { head -c 300 /dev/zero | tr '\0' a && head -c 70000 /dev/zero && printf 'b\r\n\032'; } >"$2/sampletxt.txt" ;;
    random) head -c 200000 /dev/urandom >"$2/sampletxt.txt" ;;
    folder) mkdir "$2/sampletxt.txt" ;;
    esac
}

# Sets `client` to the demo window's client area, the child inside the frame that Wine draws.
find_client() {
    find_window &&
        client=$(xwininfo -children -id "$window" | awk '/ 640x480\+/ { print $1; exit }') &&
        [ -n "$client" ]
}

# Sets `box` to a window captioned Kurvolino other than the demo's own ($window, once found).
find_box() {
    local candidate
    for candidate in $(xdotool search --onlyvisible --name '^Kurvolino$' 2>/dev/null); do
        if [ "$candidate" != "${window:-none}" ] &&
            ! xwininfo -children -id "$candidate" | grep -q ' 640x480+'; then
            box=$candidate
            return 0
        fi
    done
    return 1
}

# Starts the zip's program $2 ($3...) in folder $1 as Explorer does; box_pid, its status in
# $1/status. SDL's disk driver, where a sound device is wanted, says so on standard error: the
# dummy one where nothing may be shown.
start_without_console() {
    local folder=$1 file=$2
    shift 2
    (
        cd "$folder"
        status=0
        SDL_DISKAUDIOFILE="$folder/audio.raw" wine "$project/tests/windows/without_console.exe" \
            "$unpacked/$file" "$@" || status=$?
        echo "$status" >status
    ) &
    box_pid=$!
    pids+=("$box_pid")
}

# With no window manager, a click on its title (right of the system menu's icon) makes a
# window of Wine's the active one.
activate() {
    xdotool mousemove --window "$1" 200 8 click 1 sleep 0.5 windowfocus "$1"
}

close_box() {
    activate "$box"
    xdotool key Return
}

# Waits for the run in folder $1 to end, at most 20 seconds.
wait_for_end() {
    wait_for 20 test -s "$1/status" || fail "the program in ${1#"$work/"} did not end"
    wait "$box_pid" || true
}

# Holds Escape in the demo's window until the run in folder $1 ends; its status must be 0.
end_with_escape() {
    activate "$window"
    xdotool keydown Escape
    wait_for_end "$1"
    xdotool keyup Escape
    [ "$(cat "$1/status")" = 0 ] || fail "$2: status $(cat "$1/status") after Escape"
}

# Sets `saver` to the screen saver's window when it covers the whole 1600x1200 screen.
find_saver() {
    saver=$(xdotool search --onlyvisible --name '^Kurvolino$' 2>/dev/null | head -n 1) &&
        [ -n "$saver" ] && xwininfo -id "$saver" | grep -q -e '-geometry 1600x1200+0+0'
}

# Window `1`'s picture, cropped to the WxH+X+Y `2` and sampled down to 640x480, shows the
# demo's bars and noise (the picture, drawn once at the start, may be gone by then). A
# screenshot that hangs (seen while Wine covers the screen) is given up, to be tried again.
demo_shown_in() {
    timeout 10 import -window "$1" -depth 8 "$work/saver/shot.png" &&
        convert "$work/saver/shot.png" -crop "$2" +repage -sample 640x480! -depth 8 txt:- \
            >"$work/shot.txt" &&
        (check_bars_and_noise 2>/dev/null)
}

# At scale 2, the largest that fits, centred on black.
saver_frame_shown() {
    demo_shown_in "$saver" 1280x960+160+120 &&
        [ "$(convert "$work/saver/shot.png" -crop 150x110+5+5 -format '%[fx:maxima]' info:)" = 0 ]
}

saver_ended_with_0() {
    wait_for_end "$work/saver"
    [ "$(cat "$work/saver/status")" = 0 ] || fail "Kurvolino.scr $1: status $(cat "$work/saver/status")"
}

case "$check" in
unit-tests)
    for test in drawing_test command_line_test windows_layers_test; do
        wine "$project/tests/windows/$test.exe" --gtest_brief=1 || fail "$test failed under Wine"
    done
    ;;
frames)
    # scrolldemo-frames --seed 1 --raw, --stream and --music give the Linux build's bytes.
    linux_frames
    (
        cd "$work/frames"
        wine "$project/programs/scrolldemo-frames/scrolldemo-frames.exe" --seed 1 --raw --out windows 0 700 1999
        # Standard output is binary too: the stream is the frame's bytes.
        wine "$project/programs/scrolldemo-frames/scrolldemo-frames.exe" --seed 1 --stream 700 >windows-stream
        # The music of the first ten seconds, rendered by libopenmpt built from the same source.
        wine "$project/programs/scrolldemo-frames/scrolldemo-frames.exe" --music windows.wav 1..600
    )
    cmp "$work/frames/linux.wav" "$work/frames/windows.wav" ||
        fail "the music of frames 1..600 differs from the Linux build's"
    cmp "$work/frames/linux/frame-000700.raw" "$work/frames/windows-stream" ||
        fail "frame 700 on standard output differs from the Linux build's file"
    for frame in 000000 000700 001999; do
        cmp "$work/frames/linux/frame-$frame.raw" "$work/frames/windows/frame-$frame.raw" ||
            fail "frame $frame differs from the Linux build's"
    done
    ;;
frame-refused)
    # A folder in a frame's place is refused as on Linux, and no temporary stays beside it.
    mkdir -p "$work/frames"
    cp assets/horse.bmp "$work/frames/"
    for side in linux windows; do
        mkdir -p "$work/frames/refused-$side/frame-000003.raw"
    done
    (
        cd "$work/frames"
        status=0
        "$linux/programs/scrolldemo-frames/scrolldemo-frames" --raw --out refused-linux 3 2>linux-refused || status=$?
        echo "$status" >linux-refused-status
        status=0
        wine "$project/programs/scrolldemo-frames/scrolldemo-frames.exe" --raw --out refused-windows 3 2>windows-refused ||
            status=$?
        echo "$status" >windows-refused-status
    )
    # The name the tool joins takes Windows' own separator.
    sed 's/refused-linux/refused-windows/' "$work/frames/linux-refused" >"$work/frames/linux-refused-named"
    tr "\\\\" / <"$work/frames/windows-refused" >"$work/frames/windows-refused-named"
    same_but_crlf "$work/frames/linux-refused-named" "$work/frames/windows-refused-named" &&
        cmp -s "$work/frames/linux-refused-status" "$work/frames/windows-refused-status" ||
        fail "a folder in a frame's place: $(cat "$work/frames/windows-refused"{,-status})"
    [ "$(ls -A "$work/frames/refused-windows")" = frame-000003.raw ] ||
        fail "the refused frame left $(ls -A "$work/frames/refused-windows")"
    ;;
rlesample)
    # rlesample against Linux: the same files, lines and statuses on each kind of source, and
    # the same --help and --version with CR LF.
    for case in empty long-runs random folder; do
        for side in linux windows; do
            mkdir -p "$work/rle-$case/$side"
        done
        make_input "$case" "$work/rle-$case/linux"
        if [ -f "$work/rle-$case/linux/sampletxt.txt" ]; then
            cp "$work/rle-$case/linux/sampletxt.txt" "$work/rle-$case/windows/"
        else
            make_input "$case" "$work/rle-$case/windows"
        fi
        printf x | run_rlesample "$work/rle-$case/linux" "$linux/programs/rlesample/rlesample"
        printf x | run_rlesample "$work/rle-$case/windows" wine "$project/programs/rlesample/rlesample.exe"
        for file in status stdout stderr sampletxt.rle sampletxt.rle.txt; do
            if [ -e "$work/rle-$case/linux/$file" ] || [ -e "$work/rle-$case/windows/$file" ]; then
                cmp "$work/rle-$case/linux/$file" "$work/rle-$case/windows/$file" ||
                    fail "rlesample on $case: $file differs from the Linux build's"
            fi
        done
        if [ "$case" = folder ]; then
            [ "$(cat "$work/rle-$case/windows/status")" = 1 ] || fail "rlesample on a folder: status not 1"
            continue
        fi
        [ "$(cat "$work/rle-$case/windows/status")" = 0 ] || fail "rlesample on $case: status not 0"
        cmp "$work/rle-$case/windows/sampletxt.txt" "$work/rle-$case/windows/sampletxt.rle.txt" ||
            fail "rlesample on $case: the round trip is not exact"
    done
    for option in --help --version; do
        mkdir -p "$work/rle$option/linux" "$work/rle$option/windows"
        run_rlesample "$work/rle$option/linux" "$linux/programs/rlesample/rlesample" "$option" </dev/null
        run_rlesample "$work/rle$option/windows" wine "$project/programs/rlesample/rlesample.exe" "$option" </dev/null
        cmp "$work/rle$option/linux/status" "$work/rle$option/windows/status" &&
            same_but_crlf "$work/rle$option/linux/stdout" "$work/rle$option/windows/stdout" &&
            cmp "$work/rle$option/linux/stderr" "$work/rle$option/windows/stderr" ||
            fail "rlesample $option: not the Linux build's output with CR LF"
        [ ! -e "$work/rle$option/windows/sampletxt.rle" ] || fail "rlesample $option ran the codec"
    done
    printf 'Compressing...\r\nRLE\r\nDecompressing...\r\nRLE\r\nWell done...\r\n' |
        cmp - "$work/rle-empty/windows/stdout" || fail "rlesample's five lines are not as written"
    ;;
rlesample-key)
    # The key wait: the program waits on its open input after the five lines, and a key ends it.
    mkdir -p "$work/rle-key"
    mkfifo "$work/rle-key/keys"
    (cd "$work/rle-key" && exec wine "$project/programs/rlesample/rlesample.exe" <keys >stdout 2>&1) &
    rle_pid=$!
    pids+=("$rle_pid")
    exec {keys_fd}>"$work/rle-key/keys"
    wait_for 20 grep -q 'Well done' "$work/rle-key/stdout" || fail "rlesample did not get to its key wait"
    sleep 1
    kill -0 "$rle_pid" 2>/dev/null || fail "rlesample ended before a key was pressed"
    printf ' ' >&"$keys_fd"
    exec {keys_fd}>&-
    wait "$rle_pid" || fail "rlesample ended with status $? after the key"
    ;;
rlesample-console)
    # In a terminal Wine gives the program a console: the wait reads the console's key events,
    # takes the whole key (an arrow's escape sequence too) and leaves the terminal as it was.
    # (Ctrl+C cannot be tried there: Wine's terminal console still turns it into a signal.)
    cat >"$work/session.sh" <<'SESSION'
cd "$1"
stty -g >before
wine "$2"
echo $? >status
stty -g >after
stty -icanon min 0 time 3
dd bs=64 count=1 of=leftover 2>/dev/null
touch done
SESSION
    tmux_server=kurvolino-windows-$$
    for key in x Up F5; do
        session=$work/rle-console-$key
        mkdir -p "$session"
        env -u TMUX tmux -L "$tmux_server" -f /dev/null new-session -d -x 80 -y 24 \
            "sh '$work/session.sh' '$session' '$project/programs/rlesample/rlesample.exe'"
        wait_for 20 test -f "$session/sampletxt.rle.txt" || fail "rlesample in a console did not run"
        sleep 1
        [ ! -f "$session/status" ] || fail "rlesample in a console ended before a key was pressed"
        env -u TMUX tmux -L "$tmux_server" send-keys "$key"
        wait_for 10 test -f "$session/done" || fail "rlesample in a console did not end at $key"
        [ "$(cat "$session/status")" = 0 ] || fail "rlesample in a console: status not 0 after $key"
        [ ! -s "$session/leftover" ] || fail "rlesample left part of $key for the shell"
        cmp -s "$session/before" "$session/after" || fail "rlesample left the terminal changed"
        env -u TMUX tmux -L "$tmux_server" kill-server 2>/dev/null || true
    done
    ;;
unicode-folder)
    # A folder named outside the ANSI code page: the working folder, -C, --out and --music in it
    # give the Linux bytes; "Ausgabe äöü" is inside the code page, and once failed where the
    # tool joined it with a frame's name.
    linux_frames
    unicode_name='Bilder Ünïcødé ✓'
    for side in linux windows; do
        mkdir -p "$work/unicode-$side/$unicode_name"
        make_input long-runs "$work/unicode-$side/$unicode_name"
    done
    printf x | run_rlesample "$work/unicode-linux/$unicode_name" "$linux/programs/rlesample/rlesample"
    printf x | run_rlesample "$work/unicode-windows/$unicode_name" wine "$project/programs/rlesample/rlesample.exe"
    for file in status stdout stderr sampletxt.rle sampletxt.rle.txt; do
        cmp "$work/unicode-linux/$unicode_name/$file" "$work/unicode-windows/$unicode_name/$file" ||
            fail "rlesample in \"$unicode_name\": $file differs from the Linux build's"
    done
    unicode_folder=$work/unicode-windows/$unicode_name
    cp assets/horse.bmp assets/Zu_lom.xm "$unicode_folder/"
    (
        cd "$work/unicode-windows"
        wine "$project/programs/scrolldemo-frames/scrolldemo-frames.exe" -C "$unicode_name" --seed 1 --raw --out 'Ausgabe äöü' 700
        cd "$unicode_name"
        wine "$project/programs/scrolldemo-frames/scrolldemo-frames.exe" --seed 1 --raw --out 'Ausgabe äöü' 0 1999
        wine "$project/programs/scrolldemo-frames/scrolldemo-frames.exe" --music 'Musik ✓.wav' 1..600
    ) || fail "scrolldemo-frames in \"$unicode_name\" failed"
    for frame in 000000 000700 001999; do
        cmp "$work/frames/linux/frame-$frame.raw" "$unicode_folder/Ausgabe äöü/frame-$frame.raw" ||
            fail "frame $frame written in \"$unicode_name\" differs from the Linux build's"
    done
    cmp "$work/frames/linux.wav" "$unicode_folder/Musik ✓.wav" ||
        fail "the music written in \"$unicode_name\" differs from the Linux build's"
    ;;
failed-writes)
    # A closed --stream pipe names the write's own reason, not a leftover one.
    mkdir -p "$work/frames"
    cp assets/horse.bmp "$work/frames/"
    (
        cd "$work/frames"
        wine "$project/programs/scrolldemo-frames/scrolldemo-frames.exe" --stream 0..100 2>"$work/closed-pipe" || true
    ) | head -c 1000 >/dev/null
    tr -d '\r' <"$work/closed-pipe" | grep -qx 'scrolldemo-frames: cannot write to standard output: Broken pipe' ||
        fail "a closed --stream pipe: $(cat "$work/closed-pipe")"
    # A full disk, where root can mount a memory file system smaller than one frame.
    full_disk=$work/full-disk
    mkdir -p "$full_disk"
    if [ "$(id -u)" -eq 0 ] && mount -t tmpfs -o size=256k tmpfs "$full_disk" 2>/dev/null; then
        unmount_full_disk() { umount "$full_disk"; }
        exit_hooks+=(unmount_full_disk)
        (cd "$work/frames" && wine "$project/programs/scrolldemo-frames/scrolldemo-frames.exe" --raw --out "$full_disk" 0) \
            2>"$work/full-disk-error" && fail "a frame written to a full disk ended with status 0"
        tr -d '\r' <"$work/full-disk-error" | grep -q ': No space left on device$' ||
            fail "a full disk: $(cat "$work/full-disk-error")"
    else
        echo "windows $check: a full disk not tried: no memory file system can be mounted"
    fi
    ;;
zip)
    # The zip's files, its text for Notepad, and nothing but the DLLs of Windows itself.
    unzip -Z1 "$zip_file" | sort >"$work/zip-files"
    sort >"$work/zip-expected" <<EOF
$folder/LICENSE
$folder/README.txt
$folder/Zu_lom.xm
$folder/horse.bmp
$folder/licenses/
$folder/licenses/SDL2-LICENSE.txt
$folder/licenses/gcc-runtime-copyright.txt
$folder/licenses/libopenmpt-LICENSE.txt
$folder/licenses/libpng-LICENSE.txt
$folder/licenses/mingw-w64-runtime-copyright.txt
$folder/licenses/zlib-LICENSE.txt
$folder/Kurvolino.scr
$folder/rlesample.exe
$folder/scrolldemo-frames.exe
$folder/scrolldemo.exe
EOF
    diff "$work/zip-expected" "$work/zip-files" || fail "the zip does not hold the files above"
    unpack_zip
    # Text for Notepad: every line ends CR LF, and README.txt's fit 78 columns.
    for text_file in "$unpacked/README.txt" "$unpacked/LICENSE" "$unpacked"/licenses/*.txt; do
        [ "$(grep -c $'\r$' "$text_file")" = "$(wc -l <"$text_file")" ] ||
            fail "${text_file#"$unpacked/"} does not end every line with CR LF"
    done
    awk '{ sub(/\r$/, "") } length($0) > 78 { print; bad = 1 } END { exit bad }' \
        "$unpacked/README.txt" || fail "README.txt has lines longer than 78 columns"
    # The libraries and runtimes are linked in.
    system_dlls='kernel32|msvcrt|user32|gdi32|imm32|ole32|oleaut32|shell32|advapi32|version|winmm|setupapi'
    for file in scrolldemo.exe scrolldemo-frames.exe rlesample.exe Kurvolino.scr; do
        others=$(x86_64-w64-mingw32-objdump -p "$unpacked/$file" |
            sed -n 's/.*DLL Name: \(.*\)\.dll$/\1/Ip' | tr '[:upper:]' '[:lower:]' |
            grep -v -x -E "$system_dlls" || true)
        [ -z "$others" ] || fail "$file needs DLLs that Windows lacks: $others"
    done
    ;;
resources)
    # The programs' icon, version and manifest.
    unpack_zip
    for file in scrolldemo.exe scrolldemo-frames.exe rlesample.exe Kurvolino.scr; do
        python3 tests/windows/pe_resources.py "$unpacked/$file" >"$work/$file.resources"
        resources=$work/$file.resources
        [ "$(sed -n 's/^icon //p' "$resources" | tr '\n' ' ')" = "16 24 32 48 64 256 " ] ||
            fail "$file's icon sizes: $(grep '^icon' "$resources" | tr '\n' ' ')"
        for string in "FileVersion $version" "ProductVersion $version" "ProductName Kurvolino" \
            "OriginalFilename $file" "LegalCopyright Copyright (c) 2026 The Kurvolino developers"; do
            grep -q "^version $string" "$resources" || fail "$file's version has no $string"
        done
        grep -q '^version FileDescription .' "$resources" || fail "$file has no FileDescription"
        # Windows 10 and 11, per-monitor v2 DPI awareness, the UTF-8 code page, common controls 6.
        for setting in 'supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"' \
            '>PerMonitorV2, PerMonitor</dpiAwareness>' '>UTF-8</activeCodePage>' \
            'name="Microsoft.Windows.Common-Controls" version="6.0.0.0"'; do
            tr -s ' \n' ' ' <"$resources" | grep -q -F "$setting" ||
                fail "$file's manifest lacks $setting"
        done
    done
    ;;
command-lines)
    # scrolldemo.exe from the unpacked zip: --help, and the command lines that end it at once
    # with the same lines and statuses as on Linux; every --help fits 79 columns on both
    # systems, and ends its lines CR LF here.
    unpack_zip
    wine "$unpacked/scrolldemo.exe" --help >"$work/help" || fail "scrolldemo --help: status $?"
    grep -q '^Usage: scrolldemo' "$work/help" || fail "scrolldemo --help printed no usage"
    # X's display mode has no place here: not in the help, and its options are unknown ones.
    ! grep -E -e '--window-id|--root|XSCREENSAVER_WINDOW|SIGHUP' "$work/help" ||
        fail "scrolldemo.exe --help speaks of X's display mode"
    for option in --root --window-id=1 --music; do
        status=0
        XSCREENSAVER_WINDOW=1 wine "$unpacked/scrolldemo.exe" "$option" 2>"$work/option.err" ||
            status=$?
        [ "$status" = 2 ] && [ "$(head -n 1 "$work/option.err" | tr -d '\r')" = \
            "scrolldemo: unknown option '${option%%=*}'" ] ||
            fail "scrolldemo.exe $option: status $status: $(cat "$work/option.err")"
    done
    for arguments in --version --bogus --scale=9 stray "-C missing-folder"; do
        for side in linux windows; do
            if [ "$side" = linux ]; then
                program=("$linux/programs/scrolldemo/scrolldemo")
            else
                program=(wine "$unpacked/scrolldemo.exe")
            fi
            status=0
            # shellcheck disable=SC2086 # the arguments are words
            (cd "$work" && "${program[@]}" $arguments >"$work/$side.out" 2>"$work/$side.err") ||
                status=$?
            echo "$status" >"$work/$side.status"
        done
        cmp -s "$work/linux.status" "$work/windows.status" &&
            same_but_crlf "$work/linux.out" "$work/windows.out" &&
            same_but_crlf "$work/linux.err" "$work/windows.err" ||
            fail "scrolldemo $arguments: not the Linux build's lines with CR LF and status: $(cat "$work/windows."{out,err,status})"
    done
    for program in scrolldemo scrolldemo-frames rlesample; do
        "$linux/programs/$program/$program" --help >"$work/$program-help-linux"
        wine "$unpacked/$program.exe" --help </dev/null >"$work/$program-help-windows"
        # Only the line naming the folder the zip was unpacked in may be longer.
        for side in linux windows; do
            grep -v -F "kurvolino-$version-win64" "$work/$program-help-$side" |
                awk '{ sub(/\r$/, "") } length($0) > 79 { print; bad = 1 } END { exit bad }' ||
                fail "$program --help on $side is wider than 79 columns"
        done
        [ "$(grep -c -v $'\r$' "$work/$program-help-windows")" = 0 ] ||
            fail "$program.exe --help ends lines without CR LF"
    done
    ;;
window)
    # Started in a folder without its files, it reads them from the one that holds it: its
    # picture and music show, and a held Escape ends it with status 0 and no lines of its own.
    unpack_zip
    (
        mkdir -p "$work/elsewhere"
        cd "$work/elsewhere"
        SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/audio.raw" \
            exec wine "$unpacked/scrolldemo.exe" >"$work/stdout" 2>"$work/stderr"
    ) &
    demo_pid=$!
    pids+=("$demo_pid")
    wait_for 30 find_client || fail "no 640x480 window titled Kurvolino appeared: $(cat "$work/stderr")"
    window=$client
    # The picture is drawn once at the start: a screenshot holds it once the first pass showed it.
    picture_on_screen() {
        screenshot
        (check_picture_rows assets/horse.bmp 2>/dev/null)
    }
    wait_for 10 picture_on_screen || check_picture_rows assets/horse.bmp
    wait_for 10 audio_has_sound || fail "the music is silent"
    xdotool keydown Escape
    demo_ended() {
        ! kill -0 "$demo_pid" 2>/dev/null
    }
    wait_for 20 demo_ended || fail "a held Escape did not end the demo within 20 s"
    status=0
    wait "$demo_pid" || status=$?
    xdotool keyup Escape
    [ "$status" = 0 ] || fail "a held Escape ended the demo with status $status"
    if grep -v -e "^CRITICAL: " "$work/stderr" | grep -q .; then
        fail "the demo printed lines of its own: $(cat "$work/stderr")"
    fi
    ;;
box-refused)
    # Without a console, a refused command line: the box, then status 2, as from a console.
    unpack_zip
    mkdir -p "$work/box-refused"
    start_without_console "$work/box-refused" scrolldemo.exe --bogus
    wait_for 30 find_box || fail "scrolldemo --bogus without a console showed no box"
    close_box
    wait_for_end "$work/box-refused"
    [ "$(cat "$work/box-refused/status")" = 2 ] ||
        fail "scrolldemo --bogus without a console: status $(cat "$work/box-refused/status"), not 2"
    ;;
box-music)
    # Without a console and the music where it is started: the box over the backdrop, then the
    # demo runs on until Escape, status 0.
    unpack_zip
    mkdir -p "$work/box-music"
    cp assets/horse.bmp "$work/box-music/"
    SDL_AUDIODRIVER=disk start_without_console "$work/box-music" scrolldemo.exe
    wait_for 30 find_client || fail "the demo without its music and a console opened no window"
    wait_for 30 find_box || fail "scrolldemo without its music and a console showed no box"
    close_box
    wait_for 10 eval '! find_box' || fail "the box about the music did not close at Return"
    end_with_escape "$work/box-music" "scrolldemo without its music"
    ;;
box-none)
    # Without a console, with both files beside it: nothing but the demo, no box.
    unpack_zip
    mkdir -p "$work/box-none"
    cp assets/horse.bmp assets/Zu_lom.xm "$work/box-none/"
    SDL_AUDIODRIVER=dummy start_without_console "$work/box-none" scrolldemo.exe
    wait_for 30 find_client || fail "the demo without a console opened no window"
    sleep 2
    ! find_box || fail "the demo with both files showed a box"
    end_with_escape "$work/box-none" "the demo without a console"
    ;;
screen-saver-key | screen-saver-click | screen-saver-wheel | screen-saver-move | \
    screen-saver-diagonal)
    # Kurvolino.scr /s (any case) and no argument: full screen until a key, a click, the wheel
    # or a real move of the mouse, diagonal too.
    unpack_zip
    way=${check#screen-saver-}
    mkdir -p "$work/saver"
    xdotool mousemove 800 600
    arguments=(/S)
    [ "$way" != move ] || arguments=()
    SDL_AUDIODRIVER=dummy start_without_console "$work/saver" Kurvolino.scr "${arguments[@]}"
    wait_for 30 find_saver || fail "Kurvolino.scr ${arguments[*]} did not cover the screen"
    wait_for 10 saver_frame_shown || fail "Kurvolino.scr ${arguments[*]} showed no frame at scale 2"
    case "$way" in
    key) xdotool windowfocus "$saver" key x ;;
    click) xdotool click 1 ;;
    wheel) xdotool click 4 ;;
    diagonal) xdotool mousemove 804 604 ;; # more than 4 pixels away, though 4 on each axis
    move)
        xdotool mousemove 802 602
        sleep 1
        [ ! -s "$work/saver/status" ] || fail "Kurvolino.scr ended at a nudge of the mouse"
        xdotool mousemove 900 700
        ;;
    esac
    saver_ended_with_0 "ended by a $way"
    ;;
screen-saver-preview)
    # Kurvolino.scr /p:HWND: drawn into the host's 800x600 window at scale 1, centred, and ended
    # by its end.
    unpack_zip
    mkdir -p "$work/saver"
    mkfifo "$work/saver/host-input"
    (cd "$work/saver" && exec wine "$project/tests/windows/preview_host.exe" <host-input >host) &
    host_pid=$!
    pids+=("$host_pid")
    exec {host_fd}>"$work/saver/host-input"
    wait_for 20 test -s "$work/saver/host" || fail "preview_host showed no window"
    hwnd=$(tr -d '\r\n' <"$work/saver/host")
    start_without_console "$work/saver" Kurvolino.scr "/p:$hwnd"
    preview_shown() {
        host=$(xdotool search --onlyvisible --name '^preview host$' 2>/dev/null | head -n 1) &&
            demo_shown_in "$host" 640x480+80+60
    }
    wait_for 20 preview_shown || fail "Kurvolino.scr /p:$hwnd showed no frame in the host's window"
    [ ! -s "$work/saver/status" ] || fail "Kurvolino.scr /p ended by itself"
    echo >&"$host_fd"
    saver_ended_with_0 "/p when its window went away"
    exec {host_fd}>&-
    wait "$host_pid" || fail "preview_host ended with status $?"
    ;;
screen-saver-boxes)
    # Kurvolino.scr /c: a box that says there is nothing to set; a malformed /p, one without a
    # handle and one with the desktop's: a box and status 2.
    unpack_zip
    desktop=$(wine "$project/tests/windows/preview_host.exe" desktop | tr -d '\r\n')
    for arguments in /c "/p 12abc" "/p 0" /p "/p $desktop" /x; do
        rm -rf "$work/saver"
        mkdir -p "$work/saver"
        # shellcheck disable=SC2086 # the arguments are split on purpose
        start_without_console "$work/saver" Kurvolino.scr $arguments
        wait_for 30 find_box || fail "Kurvolino.scr $arguments showed no box"
        close_box
        wait_for_end "$work/saver"
        expected=2
        [ "$arguments" != /c ] || expected=0
        [ "$(cat "$work/saver/status")" = "$expected" ] ||
            fail "Kurvolino.scr $arguments: status $(cat "$work/saver/status"), not $expected"
    done
    ;;
dpi-192)
    # scrolldemo.exe at 192 dpi: every pixel a 2x2 block.
    unpack_zip
    wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 192 /f >/dev/null 2>&1
    wineserver -w
    mkdir -p "$work/dpi-192"
    cp assets/horse.bmp assets/Zu_lom.xm "$work/dpi-192/"
    SDL_AUDIODRIVER=dummy start_without_console "$work/dpi-192" scrolldemo.exe
    # Sets `client` to the demo's 1280x960 client area inside the frame Wine draws.
    find_double_client() {
        find_window &&
            client=$(xwininfo -children -id "$window" | awk '/ 1280x960\+/ { print $1; exit }') &&
            [ -n "$client" ]
    }
    wait_for 30 find_double_client ||
        fail "at 192 dpi no 1280x960 client area: $(xwininfo -children -id "$window" | grep -o '[0-9]*x[0-9]*+[0-9]*+[0-9]*')"
    # The screenshot, halved, as the 640x480 one the picture's rows are checked on; doubled
    # again, the picture below the top bar (which changes while it is taken) is itself: 2x2
    # blocks, no pixel blended. Tried again while the backdrop may still be coming in.
    picture_area=420x298+0+18
    picture_doubled_on_screen() {
        timeout 10 import -window "$client" -depth 8 "$work/dpi-192/shot.png" &&
            convert "$work/dpi-192/shot.png" -sample 50% "$work/dpi-192/half.png" &&
            convert "$work/dpi-192/half.png" -depth 8 txt:- >"$work/shot.txt" &&
            (check_picture_rows assets/horse.bmp 2>/dev/null) &&
            convert "$work/dpi-192/half.png" -scale 200% -crop "$picture_area" +repage \
                "$work/dpi-192/doubled.png" &&
            convert "$work/dpi-192/shot.png" -crop "$picture_area" +repage "$work/dpi-192/picture.png" &&
            [ "$(compare -metric AE "$work/dpi-192/picture.png" "$work/dpi-192/doubled.png" null: 2>&1)" = 0 ]
    }
    wait_for 10 picture_doubled_on_screen || {
        check_picture_rows assets/horse.bmp
        fail "at 192 dpi the Screen's pixels are not whole 2x2 blocks"
    }
    end_with_escape "$work/dpi-192" "the demo at 192 dpi"
    ;;
*)
    fail "no such check"
    ;;
esac
