#!/usr/bin/env bash
# shellcheck disable=SC2317 # the functions are called through timed and the exit trap
# Installs what is missing, builds, and runs every test; ends with the time each step took.
set -euo pipefail
cd "$(dirname "$0")/.."
steps=()
timed() {
    local name=$1 start=$SECONDS status=0
    shift
    "$@" || status=$?
    steps+=("$(printf '%-52s %5d s%s' "$name" $((SECONDS - start)) "$( ((status)) && echo ", failed")")")
    return "$status"
}
# The packages only the tests run install while the native build compiles: dpkg mostly waits on
# the disk and leaves the processors to the compiler.
installed() {
    local status=0
    wait "$1" || status=$?
    cat "$2"
    return "$status"
}
# The compiler cache's counters: "HITS CALLS", the calls counted being those it could cache.
ccache_counts() {
    { ccache --print-stats 2>/dev/null || true; } | awk -F'\t' '
        $1 == "direct_cache_hit" || $1 == "preprocessed_cache_hit" { hits += $2 }
        $1 == "cache_miss" { misses += $2 }
        END { print hits + 0, hits + misses }'
}
# Every tracked source laid out as .clang-format says.
check_layout() {
    git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror
}
# The times so far, however it ends, and what the compiler cache gave this run.
report() {
    echo "Time of each step:"
    printf '  %s\n' "${steps[@]}"
    echo "  $(printf '%-52s %5d s' "in all" "$SECONDS")"
    if [[ -n ${cache_before:-} ]]; then
        local hits calls before_hits before_calls
        read -r hits calls < <(ccache_counts)
        read -r before_hits before_calls <<<"$cache_before"
        hits=$((hits - before_hits)) calls=$((calls - before_calls))
        echo "  compiler cache: $hits hits of $calls ($( ((calls)) &&
            echo "$((100 * hits / calls)) %" || echo "nothing compiled"))"
    fi
}
# The compiler cache (ccache, in ~/.cache/ccache unless CCACHE_DIR says otherwise) is keyed on the
# paths below the tree and not on the build folder, so that a clone elsewhere, or a build tree
# made again, takes the objects an earlier build compiled from the same sources and options; their
# line tables then name the folder that first compiled them. Without the sloppiness ccache leaves
# every compile that uses a precompiled header to the compiler; no source reads __DATE__ or
# __TIME__.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
[[ -v CCACHE_HASHDIR ]] || export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-pch_defines,time_macros}
deps_log=$(mktemp) sysroot_log=$(mktemp)
trap 'report; rm -f "$deps_log" "$sysroot_log"' EXIT
status=0
timed "install what the build needs (deps.sh test-build)" scripts/deps.sh test-build
command -v ccache >/dev/null && cache_before=$(ccache_counts)
scripts/deps.sh test >"$deps_log" 2>&1 &
deps=$!
# The arm64 job's sysroot is fetched and unpacked meanwhile too.
scripts/arm64-sysroot.sh >"$sysroot_log" 2>&1 &
sysroot=$!
timed "native build (scripts/build.sh)" scripts/build.sh || status=1
timed "... waiting for the tests' packages (deps.sh test)" installed "$deps" "$deps_log"
timed "layout of the sources (clang-format)" check_layout || status=1
# A sysroot that could not be made fails the arm64 job, which tries again, and not the run.
timed "... waiting for the arm64 sysroot (arm64-sysroot.sh)" installed "$sysroot" "$sysroot_log" ||
    true
# A failed build ends the run here, once the packages are in.
((status == 0)) || exit "$status"
# The 32-bit, sanitizer, memory-check, emulation and Windows jobs; then the native tests, on a
# machine the jobs no longer load.
timed "other builds and their tests (ci-jobs.sh)" bash scripts/ci-jobs.sh || status=1
timed "native tests (ctest --preset dev)" ctest --preset dev || status=1
exit "$status"
