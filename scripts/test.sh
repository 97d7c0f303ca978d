#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test; ends with the time each step took.
set -euo pipefail
cd "$(dirname "$0")/.."
steps=()
timed() {
    local name=$1 start=$SECONDS status=0
    shift
    "$@" || status=$?
    steps+=("$(printf '%-44s %5d s%s' "$name" $((SECONDS - start)) "$( ((status)) && echo ", failed")")")
    return "$status"
}
status=0
timed "install what is missing (scripts/deps.sh)" scripts/deps.sh test
timed "native build (scripts/build.sh)" scripts/build.sh
# The 32-bit, sanitizer, memory-check, emulation and Windows jobs; then the native tests, on a
# machine the jobs no longer load.
timed "other builds and their tests (ci-jobs.sh)" bash scripts/ci-jobs.sh || status=1
timed "native tests (ctest --preset dev)" ctest --preset dev || status=1
echo "Time of each step:"
printf '  %s\n' "${steps[@]}"
echo "  $(printf '%-44s %5d s' "in all" "$SECONDS")"
exit "$status"
