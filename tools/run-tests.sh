#!/usr/bin/env bash
# The test command, in stages. With no stage named it runs every stage but debian13.
#
#   run-tests.sh [STAGE...]   those stages, and the builds they read
#   run-tests.sh --list       the stages, a line each
#
# The packages every named stage needs are installed first, in one go. A build that several
# stages read (the ci build, the release and arm64 packages, the Windows zip, the page) is made
# once, before them, and only read by them. Builds and stages that do not wait for one another
# run side by side, as many at once as the cores allow, each with its output in
# build/test-logs/NAME.log; at the end one table gives each one's seconds and status, with the
# end of the log of each that failed. The status is 1 when any failed.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=tools/lib.sh
source tools/lib.sh

# name|the package sets it installs|the shared builds it reads|what it runs
stage_table='format|format||clang-format over every C++ file, shellcheck over every shell script, yamllint --strict over the forge workflow, the Markdown links (tools/check-links.sh)
ci|test|ci|the optimised build (ci preset) with every test: unit tests, goldens, end-to-end checks in X servers of their own
asan|test||the unit tests under AddressSanitizer and UndefinedBehaviorSanitizer (asan preset)
tsan|test||the threaded tests under ThreadSanitizer (tsan preset)
fuzz|test||a short run of each libFuzzer target (fuzz preset)
package|test|release|the amd64 Debian package of the release preset: lintian, fields, files (tests/e2e/install_test.sh package)
web|test|web ci|the page (web preset) in Chromium, Firefox and WebKit against the native frame (tools/test-web.sh)
windows|windows run|windows ci|the Windows build (windows preset) under Wine against the Linux build (tools/test-windows.sh)
arm64|arm64|ci|the arm64 build (arm64-tests preset) under qemu-user against the amd64 build (tools/test-arm64.sh)
release|release|release arm64 windows web|the release from the builds above, built once more from its source tarball in another folder and compared byte for byte, and its safeguards (tools/make-release.sh --again, tests/release/release_test.sh)
debian13|||the source tarball, unit tests and goldens in a Debian 13 root; not run by default (tools/test-debian13.sh)'

field() {
    local table=$1 name=$2 column=$3
    awk -F'|' -v name="$name" -v column="$column" '$1 == name { print $column }' <<<"$table"
}

usage() {
    echo "usage: run-tests.sh [--list | STAGE...]; the stages:" >&2
    awk -F'|' '{ print "  " $1 }' <<<"$stage_table" >&2
    exit 2
}

if [ "${1:-}" = --list ]; then
    awk -F'|' '{ printf "%-9s %s\n", $1, $4 }' <<<"$stage_table"
    exit 0
fi

stages=("$@")
if [ $# -eq 0 ]; then
    mapfile -t stages < <(awk -F'|' '$1 != "debian13" { print $1 }' <<<"$stage_table")
fi
for stage in "${stages[@]}"; do
    [ -n "$(field "$stage_table" "$stage" 1)" ] || {
        echo "run-tests: no stage named '$stage'" >&2
        usage
    }
done

# Side by side: about a job for every three cores, at least two; each build's compiler jobs
# share the cores with the others'.
cores=$(nproc)
slots=$((cores / 3 > 2 ? cores / 3 : 2))
export CMAKE_BUILD_PARALLEL_LEVEL=$((cores / 2 > 2 ? cores / 2 : 2))
# Tests side by side, each end-to-end check drawing on a core of its own.
test_jobs=$((cores / 2 > 2 ? cores / 2 : 2))

# The stages' commands. Each runs in the project's folder with its output in its own log.
# Every file in git that is a shell script by its name or its first line.
shell_scripts() {
    local file
    git ls-files -z | while IFS= read -r -d '' file; do
        if [[ $file == *.sh ]] || { [ -f "$file" ] && head -n 1 "$file" | grep -qE '^#!.*(/|env )(ba)?sh$'; }; then
            printf '%s\0' "$file"
        fi
    done
}

stage_format() {
    find demo rle platform programs tools tests bench fuzz \( -name '*.cpp' -o -name '*.h' \) -print0 |
        xargs -0 -P "$cores" -n 20 clang-format --dry-run --Werror
    echo "every C++ file follows .clang-format"
    shell_scripts | xargs -0 -P "$cores" -n 4 shellcheck -x
    echo "every shell script passes shellcheck"
    yamllint --strict .github/workflows
    echo "the forge workflow passes yamllint --strict"
    if [ -f tools/check-links.sh ]; then
        bash tools/check-links.sh
    fi
}

stage_ci() {
    # A check that fails is run again, up to three times in all: the window checks, side by side
    # with every other stage, meet loads that a fixed wait in one of them can miss; a fault fails
    # all three.
    ctest --preset ci -j "$test_jobs" --repeat until-pass:3
}

# A preset of its own: built and tested.
own_preset() {
    cmake --preset "$1" >/dev/null
    cmake --build --preset "$1"
    ctest --preset "$1" -j "$test_jobs"
}

stage_asan() { own_preset asan; }
stage_tsan() { own_preset tsan; }
stage_fuzz() { own_preset fuzz; }

stage_package() {
    bash tests/e2e/install_test.sh package build/release/kurvolino_"$(project_version)"_amd64.deb
}

stage_web() { tools/test-web.sh; }
stage_windows() { tools/test-windows.sh; }
stage_arm64() { tools/test-arm64.sh; }

stage_release() {
    tools/make-release.sh --again
    bash tests/release/release_test.sh
}

stage_debian13() {
    if [ ! -f tools/test-debian13.sh ]; then
        echo "run-tests: the debian13 stage needs tools/test-debian13.sh, which this tree does not have" >&2
        return 1
    fi
    tools/test-debian13.sh
}

# The shared builds' commands.
build_ci() {
    cmake --preset ci >/dev/null
    cmake --build --preset ci
}

# A release preset's programs and its package.
package_preset() {
    cmake --preset "$1" >/dev/null
    cmake --build --preset "$1" --target package
}

build_release() { package_preset release; }
build_arm64() { package_preset arm64; }
build_windows() { tools/build-windows.sh; }
build_web() { tools/build-web.sh; }

# The jobs: the install, the builds the stages read, the stages; each with the jobs it waits for.
jobs=(install)
declare -A after=([install]="") command=([install]=install_packages)
install_sets=()
for stage in "${stages[@]}"; do
    read -ra sets <<<"$(field "$stage_table" "$stage" 2)"
    install_sets+=("${sets[@]}")
    waits=install
    for build in $(field "$stage_table" "$stage" 3); do
        if [ -z "${command["build $build"]:-}" ]; then
            jobs+=("build $build")
            after["build $build"]=install
            command["build $build"]=build_$build
        fi
        waits+="|build $build"
    done
    jobs+=("$stage")
    after[$stage]=$waits
    command[$stage]=stage_$stage
done

# A free slot goes to the job that takes longest of those ready: the Windows libraries, the
# builds and the ci stage first, the long stages before the short ones; the release, the last to
# be ready, as soon as it is, so that short stages rather than it end the run.
start_order=("build windows" "build ci" "build arm64" ci "build release" "build web" release
    windows arm64 asan tsan web fuzz package format debian13)
ordered=(install)
for job in "${start_order[@]}"; do
    [ -z "${command[$job]:-}" ] || ordered+=("$job")
done
jobs=("${ordered[@]}")

install_packages() {
    [ ${#install_sets[@]} -eq 0 ] || tools/install-dependencies.sh "${install_sets[@]}"
}

# The builds that this run makes, which the stages' scripts then only read.
prebuilt_list=""
for job in "${jobs[@]}"; do
    [[ $job == "build "* ]] && prebuilt_list+=" ${job#build }"
done

# Two runs in one clone would build in the same folders at once.
mkdir -p build
exec {lock}>build/run-tests.lock
flock -n "$lock" || fail "another run-tests.sh is running in this clone (build/run-tests.lock); wait for it"

logs=build/test-logs
rm -rf "$logs"
mkdir -p "$logs"
log_of() {
    echo "$logs/${1// /-}.log"
}

declare -A status=() started=() seconds=() pid_job=()
running=0

start_job() {
    local job=$1 prebuilt=""
    [[ $job == "build "* || $job == install ]] || prebuilt=$prebuilt_list
    started[$job]=$SECONDS
    status[$job]=running
    (
        export KURVOLINO_PREBUILT=$prebuilt
        set -e
        "${command[$job]}"
    ) </dev/null >"$(log_of "$job")" 2>&1 &
    pid_job[$!]=$job
    running=$((running + 1))
    echo "run-tests: $job started"
}

# ready, blocked (a job it waits for failed) or waiting
readiness() {
    local job=$1 wait_for
    IFS='|' read -ra wait_for <<<"${after[$job]}"
    for wait_for in "${wait_for[@]}"; do
        [ -n "$wait_for" ] || continue
        case ${status[$wait_for]:-} in
        passed) ;;
        failed | skipped) echo blocked && return ;;
        *) echo waiting && return ;;
        esac
    done
    echo ready
}

# On an interrupt the running jobs' process groups end too.
stop_jobs() {
    local pid
    for pid in "${!pid_job[@]}"; do
        kill -TERM -- "-$pid" 2>/dev/null || true
    done
    exit 130
}
trap stop_jobs INT TERM HUP
# Each job in a process group of its own, so that an interrupt can end all it started.
set -m

total_started=$SECONDS
while :; do
    progress=1
    while [ $progress = 1 ]; do
        progress=0
        for job in "${jobs[@]}"; do
            [ -z "${status[$job]:-}" ] || continue
            case $(readiness "$job") in
            blocked)
                status[$job]=skipped
                seconds[$job]=0
                progress=1
                ;;
            ready)
                if [ $running -lt $slots ]; then
                    start_job "$job"
                    progress=1
                fi
                ;;
            esac
        done
    done
    [ $running -gt 0 ] || break
    finished=""
    job_status=0
    wait -n -p finished || job_status=$?
    [ -n "$finished" ] || continue
    job=${pid_job[$finished]}
    unset "pid_job[$finished]"
    running=$((running - 1))
    seconds[$job]=$((SECONDS - ${started[$job]}))
    if [ $job_status -eq 0 ]; then status[$job]=passed; else status[$job]=failed; fi
    echo "run-tests: $job ${status[$job]} in ${seconds[$job]} s"
done
set +m

not_passed=()
for job in "${jobs[@]}"; do
    [ "${status[$job]}" = passed ] || not_passed+=("$job")
    [ "${status[$job]}" = failed ] || continue
    echo
    echo "== $job failed; the end of $(log_of "$job"):"
    tail -n 40 "$(log_of "$job")"
done
echo
printf '%-16s %8s  %s\n' job seconds status
for job in "${jobs[@]}"; do
    printf '%-16s %8s  %s\n' "$job" "${seconds[$job]}" "${status[$job]}"
done
printf '%-16s %8s\n' "(whole run)" $((SECONDS - total_started))
echo "jobs: $((${#jobs[@]} - ${#not_passed[@]})) passed, ${#not_passed[@]} failed"
if [ ${#not_passed[@]} -gt 0 ]; then
    echo "run-tests: not passed: ${not_passed[*]}" >&2
    exit 1
fi
echo "run-tests: every job passed: ${stages[*]}"
