#!/usr/bin/env bash
# --help and --version of scrolldemo and scrolldemo-frames, on a standard output that works, on
# a full disk and on a closed descriptor: what they print, and one line on standard error with
# status 1 when standard output cannot be written, as GNU programs do. No display is needed.
#
#   standard_output_test.sh SCROLLDEMO SCROLLDEMO_FRAMES
set -uo pipefail

declare -A program=([scrolldemo]=$1 [scrolldemo-frames]=$2)
failed=0

fail() {
    echo "FAIL: $*" >&2
    failed=1
}

# STDOUT is "file", "full" (/dev/full) or "closed"; OUT is a pattern of standard output when it
# is a file, ERR one of standard error, empty when nothing may be printed.
while IFS='|' read -r stdout want_status want_out want_err name option; do
    out_file=$(mktemp)
    err_file=$(mktemp)
    case $stdout in
    file) "${program[$name]}" "$option" >"$out_file" 2>"$err_file" </dev/null ;;
    full) "${program[$name]}" "$option" >/dev/full 2>"$err_file" </dev/null ;;
    closed) "${program[$name]}" "$option" >&- 2>"$err_file" </dev/null ;;
    esac
    status=$?
    out=$(cat "$out_file")
    err=$(cat "$err_file")
    rm -f "$out_file" "$err_file"
    what="$name $option ($stdout)"
    [ "$status" = "$want_status" ] || fail "$what: status $status, not $want_status"
    if [ -n "$want_out" ]; then
        grep -Eq -- "$want_out" <<<"$out" || fail "$what: standard output: $out"
    fi
    if [ -z "$want_err" ]; then
        [ -z "$err" ] || fail "$what: printed on standard error: $err"
    else
        [[ "$err" =~ $want_err ]] || fail "$what: standard error: $err"
    fi
done <<'TABLE'
file|0|^Usage: scrolldemo ||scrolldemo|--help
file|0|^scrolldemo \(Kurvolino\) [0-9.]+$||scrolldemo|--version
full|1||^scrolldemo: cannot write standard output: No space left on device$|scrolldemo|--help
full|1||^scrolldemo: cannot write standard output: No space left on device$|scrolldemo|--version
closed|1||^scrolldemo: cannot write standard output: Bad file descriptor$|scrolldemo|--version
file|0|^Usage: scrolldemo-frames ||scrolldemo-frames|--help
full|1||^scrolldemo-frames: cannot write standard output: No space left on device$|scrolldemo-frames|--help
closed|1||^scrolldemo-frames: cannot write standard output: Bad file descriptor$|scrolldemo-frames|--help
full|1||^scrolldemo-frames: cannot write standard output: No space left on device$|scrolldemo-frames|--version
TABLE
exit $failed
