#!/usr/bin/env bash
# The release's safeguards, in a clone of HEAD whose folder's name holds a space and a letter
# outside ASCII, reading this tree's builds of the release (the release stage of
# tools/run-tests.sh has made them; nothing is built here):
#   locked       another run holds the clone's lock: refused in one line, nothing written
#   uncommitted  a change not committed, or a file git does not track where a build takes it
#                in: refused in one line naming the file, nothing written
#   whole        a run: every file of build/dist opens and matches SHA256SUMS
#   interrupted  a run stopped by an interrupt while it writes: build/dist is the last release,
#                whole, and nothing of the stopped run is left
set -euo pipefail
cd "$(dirname "$0")/../.."
# shellcheck source=tools/lib.sh
source tools/lib.sh
root=$PWD
version=$(project_version)

make_work
clone="$work/a clone ✓/kurvolino"
git clone -q --no-local "$root" "$clone"
mkdir -p "$clone/build"
for build in release arm64 windows web; do
    ln -s "$root/build/$build" "$clone/build/$build"
done
export KURVOLINO_PREBUILT="release arm64 windows web"
dist=$clone/build/dist

# Runs the clone's make-release.sh; sets status, and err to its standard error.
release() {
    status=0
    "$clone/tools/make-release.sh" >"$work/out" 2>"$work/err" || status=$?
    err=$(cat "$work/err")
}

# The run was refused with one line matching $1, and wrote nothing.
expect_refusal() {
    [ "$status" = 1 ] || fail "$case: status $status, expected 1; stderr: $err"
    [ "$(wc -l <<<"$err")" = 1 ] && grep -qE "$1" <<<"$err" ||
        fail "$case: expected one line matching '$1'; stderr: $err"
    [ ! -e "$dist" ] || fail "$case: it wrote $dist"
}

# Every file in build/dist opens and SHA256SUMS names each with its sum.
expect_whole_release() {
    (cd "$dist" && sha256sum --quiet -c SHA256SUMS) || fail "$case: SHA256SUMS does not match"
    [ "$(wc -l <"$dist/SHA256SUMS")" = "$(($(find "$dist" -type f | wc -l) - 1))" ] ||
        fail "$case: SHA256SUMS does not name every file"
    gzip -t "$dist/kurvolino-$version.tar.gz" || fail "$case: the tarball does not open"
    local file
    for file in "$dist"/*.zip; do
        unzip -tq "$file" >/dev/null || fail "$case: $file does not open"
    done
    for file in "$dist"/*.deb; do
        dpkg-deb -I "$file" >/dev/null || fail "$case: $file does not open"
    done
}

case=locked
exec {held}>"$clone/build/release.lock"
flock -n "$held" || fail "$case: cannot take the lock"
release
expect_refusal 'another make-release.sh is running in this clone .*release\.lock'
exec {held}>&-

case=uncommitted
echo "a change" >>"$clone/README.md"
release
expect_refusal '^make-release: the tree differs from HEAD in README\.md; '
git -C "$clone" checkout -q README.md
echo "int untracked_code;" >"$clone/platform/graphics/untracked.cpp"
release
expect_refusal '^make-release: the tree differs from HEAD in platform/graphics/untracked\.cpp; '
rm "$clone/platform/graphics/untracked.cpp"

case=whole
release
[ "$status" = 0 ] || fail "$case: status $status; stderr: $err"
expect_whole_release
cp -a "$dist" "$work/last-release"

case=interrupted
# The run is held in its last write, the checksums, by a sha256sum that says so and waits: with
# the builds made, every step before it takes less than a poll's interval.
mkdir "$work/held"
printf '#!/bin/sh\ntouch "%s"\nexec sleep 60\n' "$work/held/checksumming" >"$work/held/sha256sum"
chmod +x "$work/held/sha256sum"
# (A job of its own, in its own process group, which takes the interrupt as a terminal's ^C.)
set -m
PATH="$work/held:$PATH" "$clone/tools/make-release.sh" >"$work/out" 2>"$work/err" &
run=$!
set +m
pids+=("$run")
run_writes() {
    [ -e "$work/held/checksumming" ] &&
        [ -n "$(find "$clone/build/release-work/dist" -type f 2>/dev/null)" ]
}
wait_for 60 run_writes ||
    fail "$case: the run wrote nothing in a minute: $(cat "$work/err")"
# A terminal's ^C; but where this check started with SIGINT ignored (a script's background
# command, nohup), as everything it starts then is, for good, the TERM a stopped CI job gets.
signal=INT
if (($(awk '/^SigIgn:/ { print "0x" $2 }' /proc/$$/status) & 2)); then
    signal=TERM
fi
kill -"$signal" -- "-$run"
status=0
wait "$run" || status=$?
[ "$status" != 0 ] || fail "$case: the run ended with status 0 though interrupted"
expect_whole_release
diff -r "$work/last-release" "$dist" || fail "$case: build/dist is not the last release"
[ ! -e "$clone/build/release-work" ] || fail "$case: the stopped run left build/release-work"
echo "release_test: a locked, an uncommitted and an interrupted run leave build/dist whole"
