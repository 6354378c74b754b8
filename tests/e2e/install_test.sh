#!/usr/bin/env bash
# Checks of Kurvolino as it is installed: `cmake --install` into a temporary DESTDIR, and the
# Debian package unpacked with dpkg-deb (never installed).
#
#   install_test.sh layout|command-line|asset-lines CMAKE BUILD_DIR PREFIX
#   install_test.sh desktop PREFIX
#   install_test.sh package DEB_FILE
#
# layout: the installed files, the desktop entry, the AppStream file, the icons and the man
#   pages as the tools check them, the recorder's help and the user's README.
# desktop: the build installed for PREFIX (tests/e2e/prefix_build.sh), a folder with a space
#   in it, started by gio from its desktop entry in an unrelated folder under Xvfb: the command
#   line is the entry's, the picture is on screen, the music reaches SDL's disk audio driver, and the
#   window's class is the one the entry names; and the installed recorder makes a video from
#   the installed renderer and assets.
# command-line: a table of command lines of scrolldemo and scrolldemo-frames.
# asset-lines: the line scrolldemo prints for a missing, a refused and a present file.
# package: lintian -I --pedantic (no error or warning, no hardening tag, no section left to
#   strip, no misspelt word in a binary), the package's fields and files, the same layout under
#   /usr, and the AppStream file with the desktop entry it names.
# Every wait polls with a bounded timeout; everything started here is stopped on exit.
set -euo pipefail

check=$1
shift

fail() {
    echo "FAIL ($check): $*" >&2
    exit 1
}

# shellcheck source=tools/x_session.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../tools/x_session.sh"

# The files under PREFIX, as cmake --install and the package lay them out.
expected_files() {
    cat <<'EOF'
bin/rlesample
bin/scrolldemo-frames
bin/scrolldemo-record
games/scrolldemo
libexec/xscreensaver/kurvolino
share/applications/org.example.kurvolino.desktop
share/applications/screensavers/kurvolino.desktop
share/doc/kurvolino/README.md
share/doc/kurvolino/changelog.gz
share/doc/kurvolino/copyright
share/doc/kurvolino/docs/preview.webp
share/doc/kurvolino/docs/screenshot.png
share/games/kurvolino/Zu_lom.xm
share/games/kurvolino/horse.bmp
share/icons/hicolor/128x128/apps/kurvolino.png
share/icons/hicolor/256x256/apps/kurvolino.png
share/icons/hicolor/48x48/apps/kurvolino.png
share/icons/hicolor/64x64/apps/kurvolino.png
share/lintian/overrides/kurvolino
share/man/man1/rlesample.1.gz
share/man/man1/scrolldemo-frames.1.gz
share/man/man1/scrolldemo-record.1.gz
share/man/man6/scrolldemo.6.gz
share/metainfo/org.example.kurvolino.metainfo.xml
share/xscreensaver/config/kurvolino.xml
EOF
}

# The links among them: the display mode's man page, by the mode's name.
expected_links() {
    echo share/man/man6/kurvolino.6.gz
}

entry_name=share/applications/org.example.kurvolino.desktop

# Installs the build into $work/root; sets `tree` to the installed prefix's folder.
install_build() {
    local cmake=$1 build_dir=$2
    prefix=$3
    DESTDIR="$work/root" "$cmake" --install "$build_dir" >"$work/install.log" 2>&1 ||
        fail "cmake --install failed: $(cat "$work/install.log")"
    tree="$work/root$prefix"
}

# The files under `tree`, the desktop entry and the man pages.
check_tree() {
    local prefix=$1
    diff <(expected_files) <(cd "$tree" && find . -type f -printf '%P\n' | LC_ALL=C sort) ||
        fail "the installed files differ from the layout (< expected, > installed)"
    diff <(expected_links) <(cd "$tree" && find . -type l -printf '%P\n' | LC_ALL=C sort) ||
        fail "the installed links differ from the layout (< expected, > installed)"
    for program in bin/rlesample bin/scrolldemo-frames bin/scrolldemo-record games/scrolldemo \
        libexec/xscreensaver/kurvolino; do
        [ -x "$tree/$program" ] || fail "$program is not executable"
    done

    local entry="$tree/$entry_name"
    desktop-file-validate "$entry" >"$work/validate.txt" 2>&1 ||
        fail "desktop-file-validate: $(cat "$work/validate.txt")"
    [ ! -s "$work/validate.txt" ] || fail "desktop-file-validate: $(cat "$work/validate.txt")"
    grep -qx "Exec=\"$prefix/games/scrolldemo\" -C \"$prefix/share/games/kurvolino\" --scale=auto" "$entry" ||
        fail "the desktop entry does not start the installed demo in its folder: $(grep Exec "$entry")"
    grep -qx 'Name=Kurvolino' "$entry" && grep -qx 'Icon=kurvolino' "$entry" ||
        fail "the desktop entry's name or icon: $(cat "$entry")"
    # The screen saver's entry: TryExec a plain path, which GLib's hosts read unquoted.
    local saver_entry="$tree/share/applications/screensavers/kurvolino.desktop"
    desktop-file-validate "$saver_entry" >"$work/validate.txt" 2>&1 && [ ! -s "$work/validate.txt" ] ||
        fail "desktop-file-validate of the screen saver's entry: $(cat "$work/validate.txt")"
    grep -qxF "TryExec=$prefix/libexec/xscreensaver/kurvolino" "$saver_entry" &&
        grep -qxF "Exec=\"$prefix/libexec/xscreensaver/kurvolino\" --root" "$saver_entry" ||
        fail "the screen saver's entry does not run the installed mode: $(grep Exec "$saver_entry")"

    local metainfo="$tree/share/metainfo/org.example.kurvolino.metainfo.xml"
    # Valid, and without even a pedantic or informational remark.
    appstreamcli validate --no-net --pedantic "$metainfo" >"$work/appstream.txt" 2>&1 &&
        ! grep -Eq '^ *[EWIP]: ' "$work/appstream.txt" ||
        fail "appstreamcli validate: $(cat "$work/appstream.txt")"
    local version
    version=$("$tree/bin/scrolldemo-frames" --version | sed -n 's/^scrolldemo-frames (Kurvolino) //p')
    grep -q "<release version=\"$version\" " "$metainfo" ||
        fail "the AppStream release is not version $version: $(grep '<release ' "$metainfo")"

    local icons="$tree/share/icons/hicolor" size
    for size in 48 64 128 256; do
        [ "$(identify -format '%wx%h' "$icons/${size}x$size/apps/kurvolino.png")" = "${size}x$size" ] ||
            fail "the ${size}x$size icon is $(identify -format '%wx%h' "$icons/${size}x$size/apps/kurvolino.png")"
    done
    # One mark at every size: each smaller icon is the largest one reduced, within 2 %
    # (a mirrored one is off by nearly half).
    for size in 48 64 128; do
        convert "$icons/256x256/apps/kurvolino.png" -filter box -resize "${size}x$size" \
            "$work/reduced.png"
        compare -metric RMSE "$work/reduced.png" "$icons/${size}x$size/apps/kurvolino.png" \
            null: 2>"$work/icon-difference.txt" || true
        awk -F '[()]' '{ exit !($2 < 0.02) }' "$work/icon-difference.txt" ||
            fail "the ${size}x$size icon is not the 256x256 one reduced: $(cat "$work/icon-difference.txt")"
    done

    for page in man1/rlesample.1 man1/scrolldemo-frames.1 man1/scrolldemo-record.1 man6/scrolldemo.6; do
        zcat "$tree/share/man/$page.gz" | groff -ww -man -z 2>"$work/groff.txt" ||
            fail "groff failed on $page"
        [ ! -s "$work/groff.txt" ] || fail "groff -ww warns on $page: $(cat "$work/groff.txt")"
        MANWIDTH=80 man --warnings -l "$tree/share/man/$page.gz" 2>"$work/man.txt" >"$work/page.txt"
        [ ! -s "$work/man.txt" ] || fail "man -l warns on $page: $(cat "$work/man.txt")"
        grep -q 'EXIT STATUS' "$work/page.txt" || fail "$page has no exit statuses"
    done
    zgrep -q "$prefix/share/games/kurvolino" "$tree/share/man/man6/scrolldemo.6.gz" ||
        fail "scrolldemo(6) does not name the installed folder"
    # XScreenSaver's "Documentation..." runs `man kurvolino`, the display mode's name.
    local mode_page
    mode_page=$(MANPATH="$tree/share/man" man -w kurvolino 2>&1) || true
    [ "$mode_page" = "$tree/share/man/man6/scrolldemo.6.gz" ] ||
        fail "man kurvolino does not open scrolldemo(6): $mode_page"
    zgrep -qi 'ignores any arguments' "$tree/share/man/man1/rlesample.1.gz" ||
        fail "rlesample(1) does not say that it ignores its arguments"
    # The recorder names the renderer and the assets of this prefix.
    "$tree/bin/scrolldemo-record" --help >"$work/record-help.txt" ||
        fail "scrolldemo-record --help: status $?"
    grep -q '^Usage: scrolldemo-record ' "$work/record-help.txt" &&
        grep -qF "(by default $prefix/share/games/kurvolino)" "$work/record-help.txt" ||
        fail "scrolldemo-record --help: $(cat "$work/record-help.txt")"
    grep -qxF "installed_frames='$prefix/bin/scrolldemo-frames'" "$tree/bin/scrolldemo-record" ||
        fail "scrolldemo-record does not run $prefix/bin/scrolldemo-frames"
    # The user's README, not the developer's.
    grep -q '^## Uninstalling' "$tree/share/doc/kurvolino/README.md" &&
        ! grep -q 'tools/' "$tree/share/doc/kurvolino/README.md" ||
        fail "the installed README is not the user's"
}

stop_demo() {
    kill "$demo_pid" 2>/dev/null || true
    wait "$demo_pid" 2>/dev/null || true
    wait_for 5 bash -c '! xdotool search --name "^Kurvolino$" >/dev/null 2>&1' ||
        fail "the demo's window stayed after it ended"
}

# The demo's standard error without the two lines SDL's disk audio driver prints when it opens.
demo_errors() {
    grep -v '^CRITICAL: ' "$work/stderr" || true
}

lines_printed() {
    [ "$(demo_errors | wc -l)" -ge "$1" ]
}

# Runs `program arguments...` without a display from $work/elsewhere; sets status, out, err.
run_without_display() {
    status=0
    (cd "$work/elsewhere" && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER \
        timeout 20 "$@") >"$work/out" 2>"$work/err" || status=$?
    out=$(cat "$work/out")
    err=$(cat "$work/err")
}

case "$check" in
layout)
    install_build "$@"
    check_tree "$prefix"
    ;;
desktop)
    prefix=$1
    start_display
    mkdir "$work/elsewhere"
    # gio reads the entry as a desktop does; the demo inherits its environment and output.
    start_in "$work/elsewhere" gio launch "$prefix/$entry_name"
    demo_pid=$(xdotool getwindowpid "$window") || fail "the demo's window names no process"
    pids+=("$demo_pid")
    diff <(printf '%s\n' "$prefix/games/scrolldemo" -C "$prefix/share/games/kurvolino" --scale=auto) \
        <(tr '\0' '\n' <"/proc/$demo_pid/cmdline") ||
        fail "gio started the demo with other arguments (< the entry's, > started)"
    class=$(xprop -id "$window" WM_CLASS | sed -n 's/^WM_CLASS(STRING) = ".*", "\(.*\)"$/\1/p')
    grep -qx "StartupWMClass=$class" "$prefix/$entry_name" ||
        fail "the window's class is \"$class\"; the entry has: $(grep StartupWMClass "$prefix/$entry_name")"
    sleep 1
    screenshot
    check_picture_rows "$prefix/share/games/kurvolino/horse.bmp"
    wait_for 5 audio_has_sound || fail "the music wrote only silence"
    [ -z "$(demo_errors)" ] || fail "it printed: $(demo_errors)"
    stop_demo
    # The installed recorder finds the installed renderer and assets on its own.
    (cd "$work/elsewhere" && env -u SCROLLDEMO_FRAMES "$prefix/bin/scrolldemo-record" clip.mp4 1 1 >/dev/null) ||
        fail "scrolldemo-record from $prefix failed"
    [ "$(ffprobe -v error -show_entries stream=codec_type -of csv=p=0 "$work/elsewhere/clip.mp4" |
        sort | tr '\n' ' ')" = "audio video " ] || fail "the installed recorder's video lacks a stream"
    ;;
command-line)
    install_build "$@"
    scrolldemo="$tree/games/scrolldemo"
    # shellcheck disable=SC2034 # the table's command lines name it
    frames="$tree/bin/scrolldemo-frames"
    assets="$tree/share/games/kurvolino"
    mkdir "$work/elsewhere"
    window_error='^scrolldemo: cannot open a 640x480 window: '
    try_help="Try 'scrolldemo --help' for more information."
    try_frames_help="Try 'scrolldemo-frames --help' for more information."
    # Without a display no window can open: a command line that is accepted gets as far as the
    # window's error (status 1); a refused one stops before it (status 2).
    # status | standard output (regex, empty: nothing) | standard error (regex) | program args...
    while IFS='|' read -r want_status want_out want_err arguments; do
        eval "arguments=($arguments)"
        run_without_display "${arguments[@]}"
        what="${arguments[*]}"
        what=${what//$tree/PREFIX}
        [ "$status" = "$want_status" ] || fail "$what: status $status, not $want_status; stderr: $err"
        if [ -z "$want_out" ]; then
            [ -z "$out" ] || fail "$what: printed on standard output: $out"
        else
            grep -Eq -- "$want_out" <<<"$out" || fail "$what: standard output: $out"
        fi
        if [ -z "$want_err" ]; then
            [ -z "$err" ] || fail "$what: printed on standard error: $err"
        else
            [[ "$err" =~ $want_err ]] || fail "$what: standard error: $err"
        fi
    done <<EOF
0|^Usage: scrolldemo \[OPTION\]\.\.\.$||"\$scrolldemo" --help
0|--scale=N||"\$scrolldemo" --help
0|--rate=N||"\$scrolldemo" --help
0|^scrolldemo \(Kurvolino\) [0-9]+\.[0-9]+\.[0-9]+$||"\$scrolldemo" --version
1||$window_error|"\$scrolldemo"
1||$window_error|"\$scrolldemo" -C "\$assets"
2||^scrolldemo: --scale and --fullscreen cannot be used together.$try_help$|"\$scrolldemo" --directory="\$assets" --scale=3 --fullscreen
1||$window_error|"\$scrolldemo" --dir "\$assets"
2||^scrolldemo: cannot change into directory "/nonexistent": No such file or directory$|"\$scrolldemo" -C /nonexistent
2||^scrolldemo: cannot change into directory "[^"]*horse.bmp": Not a directory$|"\$scrolldemo" -C "\$assets/horse.bmp"
2||^scrolldemo: option '-C' needs a value.$try_help$|"\$scrolldemo" -C
2||^scrolldemo: unknown option '--loud'.$try_help$|"\$scrolldemo" --loud
2||^scrolldemo: unknown option '-x'.$try_help$|"\$scrolldemo" -x
2||^scrolldemo: option '--fullscreen' takes no value.$try_help$|"\$scrolldemo" --fullscreen=yes
2||^scrolldemo: unexpected argument 'Zu_lom.xm'.$try_help$|"\$scrolldemo" Zu_lom.xm
2||^scrolldemo: unexpected argument 'stray'.$try_help$|"\$scrolldemo" -C "\$assets" stray
2||^scrolldemo: --scale wants a whole number 1..8 or auto, not "0"$|"\$scrolldemo" --scale=0
2||^scrolldemo: --scale wants a whole number 1..8 or auto, not "9"$|"\$scrolldemo" --scale 9
2||^scrolldemo: --scale wants a whole number 1..8 or auto, not "2x"$|"\$scrolldemo" --scale=2x
2||^scrolldemo: --scale wants a whole number 1..8 or auto, not ""$|"\$scrolldemo" --scale=
2||^scrolldemo: --rate wants a whole number 1..1000 or display, not "0"$|"\$scrolldemo" --rate=0
2||^scrolldemo: --rate wants a whole number 1..1000 or display, not "1001"$|"\$scrolldemo" --rate 1001
2||^scrolldemo: --rate wants a whole number 1..1000 or display, not "60.0"$|"\$scrolldemo" --root --rate=60.0
2||^scrolldemo: option '--rate' needs a value.$try_help$|"\$scrolldemo" --rate
0|^Usage: scrolldemo-frames ||"\$frames" --help
0|--stream||"\$frames" --help
0|^scrolldemo-frames \(Kurvolino\) [0-9]+\.[0-9]+\.[0-9]+$||"\$frames" --version
0||^scrolldemo-frames: "horse.bmp" in .*/elsewhere: cannot open: No such file or directory; the frames are drawn without it|"\$frames" -C "\$work/elsewhere" --out frames 0..2
2||^scrolldemo-frames: cannot change into directory "/nonexistent": No such file or directory$|"\$frames" -C /nonexistent --out frames 1
2||^scrolldemo-frames: unknown option '--loud'.$try_frames_help$|"\$frames" --loud --out frames 1
2||^scrolldemo-frames: not a frame number or range A..B\[:STEP\]: "stray"$|"\$frames" --out frames stray
EOF
    # The relative --out was taken from the -C folder.
    [ "$(ls "$work/elsewhere/frames")" = "$(printf 'frame-%06d.png\n' 0 1 2)" ] ||
        fail "scrolldemo-frames -C wrote: $(ls -R "$work/elsewhere")"
    ;;
asset-lines)
    install_build "$@"
    start_display
    assets="$tree/share/games/kurvolino"
    scrolldemo="$tree/games/scrolldemo"
    # The hint names the installed folder of this build, where one exists on this machine.
    hint=""
    [ -d "$prefix/share/games/kurvolino" ] &&
        hint=" (scrolldemo -C $prefix/share/games/kurvolino finds the installed one)"
    for case in missing no-device refused truncated present; do
        run="$work/$case"
        mkdir "$run"
        case $case in
        missing | no-device) ;;
        refused)
            mkfifo "$run/Zu_lom.xm"
            mkdir "$run/horse.bmp"
            ;;
        truncated)
            # The headers and the bottom rows only: the rows read are drawn.
            cp "$assets/Zu_lom.xm" "$run/"
            head -c 20000 "$assets/horse.bmp" >"$run/horse.bmp"
            ;;
        present) cp "$assets"/* "$run/" ;;
        esac
        # Without a sound device the song is not loaded, and its absence is told all the same.
        audio_driver=disk
        [ "$case" != no-device ] || audio_driver=none
        start_in "$run" env SDL_AUDIODRIVER="$audio_driver" "$scrolldemo"
        expected=()
        case $case in
        missing | no-device)
            [ "$case" != no-device ] ||
                expected=("scrolldemo: cannot open a sound device: Audio target 'none' not available; the demo runs silent")
            expected+=("scrolldemo: \"Zu_lom.xm\" in $run: cannot open: No such file or directory; the demo runs silent$hint"
                "scrolldemo: \"horse.bmp\" in $run: cannot open: No such file or directory; the demo runs without its picture$hint")
            ;;
        refused)
            expected=("scrolldemo: \"Zu_lom.xm\" in $run: cannot open: not a regular file; the demo runs silent$hint"
                "scrolldemo: \"horse.bmp\" in $run: cannot open: Is a directory; the demo runs without its picture$hint")
            ;;
        truncated)
            expected=("scrolldemo: \"horse.bmp\" in $run: truncated pixel data; the demo draws the part of the picture it could read$hint")
            ;;
        esac
        # The lines come right after the window opens; a second more shows that no more follow.
        wait_for 5 lines_printed ${#expected[@]} || fail "$case: expected ${#expected[@]} lines, got: $(demo_errors)"
        sleep 1
        kill -0 "$demo_pid" 2>/dev/null || fail "$case: the demo ended; stderr: $(cat "$work/stderr")"
        stop_demo
        diff <(printf '%s\n' "${expected[@]}" | sed '/^$/d') <(demo_errors) ||
            fail "$case: the lines differ (< expected, > printed)"
        [ ! -s "$work/stdout" ] || fail "$case: printed on standard output: $(cat "$work/stdout")"
    done
    ;;
package)
    deb=$(realpath "$1")
    [[ "$(basename "$deb")" =~ ^kurvolino_[0-9]+\.[0-9]+\.[0-9]+_[a-z0-9]+\.deb$ ]] ||
        fail "the package is named $(basename "$deb")"
    lintian -I --pedantic --tag-display-limit 0 "$deb" >"$work/lintian.txt" 2>&1 || true
    ! grep -Eq '^[EW]: ' "$work/lintian.txt" ||
        fail "lintian reports errors or warnings: $(cat "$work/lintian.txt")"
    ! grep -q ': binary-has-unneeded-section ' "$work/lintian.txt" ||
        fail "sections left in the programs: $(grep ': binary-has-unneeded-section ' "$work/lintian.txt")"
    ! grep -Eq ': hardening-no-(bindnow|fortify-functions) ' "$work/lintian.txt" ||
        fail "built without Debian's hardening flags: $(grep ': hardening-' "$work/lintian.txt")"
    # Words of a text cut into short pieces show in a binary as misspelt fragments.
    ! grep -q ': spelling-error-in-binary ' "$work/lintian.txt" ||
        fail "misspelt words in the programs: $(grep ': spelling-error-in-binary ' "$work/lintian.txt")"
    fields=$(dpkg-deb --field "$deb" Section Depends Recommends Suggests Description)
    grep -qx 'Section: graphics' <<<"$fields" || fail "not in section graphics: $fields"
    grep -Eq '^Depends: .*libsdl2-2\.0-0.*' <<<"$fields" &&
        grep -Eq '^Depends: .*libopenmpt0.*' <<<"$fields" ||
        fail "the dependencies were not worked out from the binaries: $fields"
    # SDL draws the window's decorations on Wayland through libdecor's plugin.
    # scrolldemo-record runs FFmpeg.
    grep -Eq '^Recommends: .*libdecor-0-plugin-1-cairo' <<<"$fields" &&
        grep -Eq '^Recommends: .*\bffmpeg\b' <<<"$fields" ||
        fail "the package does not recommend libdecor's plugin and FFmpeg: $fields"
    grep -qx 'Suggests: xscreensaver' <<<"$fields" ||
        fail "the package does not suggest xscreensaver for its display mode: $fields"
    # Every file of the package lies in the layout under /usr.
    diff <({ expected_files && expected_links; } | LC_ALL=C sort | sed 's|^|usr/|') \
        <(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { sub(/^\.\//, "", $6); print $6 }' | LC_ALL=C sort) ||
        fail "the package's files differ from the layout (< expected, > packaged)"
    dpkg-deb -x "$deb" "$work/root"
    tree="$work/root/usr"
    check_tree /usr
    # The AppStream file together with the desktop entry and the icons it goes with.
    appstreamcli validate-tree --no-net --pedantic "$work/root" >"$work/appstream.txt" 2>&1 &&
        ! grep -Eq '^ *[EWIP]: ' "$work/appstream.txt" ||
        fail "appstreamcli validate-tree: $(cat "$work/appstream.txt")"
    "$tree/bin/scrolldemo-frames" --version >"$work/version.txt"
    grep -q "^scrolldemo-frames (Kurvolino) $(dpkg-deb --field "$deb" Version)$" "$work/version.txt" ||
        fail "the program's version is not the package's: $(cat "$work/version.txt")"
    ;;
*)
    fail "unknown check"
    ;;
esac
echo "ok ($check)"
