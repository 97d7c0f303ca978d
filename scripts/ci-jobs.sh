#!/usr/bin/env bash
# shellcheck disable=SC2317 # the job_ functions are called by name
# The builds that prove more than the native one: a 32-bit build (m32), an AddressSanitizer and
# UndefinedBehaviorSanitizer build (asan), a memory check of the console companion (valgrind)
# and other processor models under QEMU (emulation). Needs build/ from scripts/build.sh.
#   scripts/ci-jobs.sh            all jobs, two lanes side by side
#   scripts/ci-jobs.sh m32 asan   just those, one after the other
# Prints "job NAME: N s, passed|failed" for each and fails when any job failed; full logs are in
# build-ci/.
set -uo pipefail
cd "$(dirname "$0")/.." || exit 2
root=$PWD
logs=$root/build-ci
mkdir -p "$logs"

job_m32() {
    local gtest=$root/build-gtest-m32
    # Debian ships GoogleTest's sources for building it with other flags, here 32-bit ones.
    cmake -S /usr/src/googletest -B "$gtest/build" -G Ninja -DBUILD_GMOCK=OFF \
        -DCMAKE_TOOLCHAIN_FILE="$root/cmake/i386-linux-gnu.cmake" \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX="$gtest/install" &&
        cmake --build "$gtest/build" &&
        cmake --install "$gtest/build" >/dev/null &&
        cmake -S . -B build-m32 -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/i386-linux-gnu.cmake" \
            -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCPUGAUGE_WERROR=ON -DCPUGAUGE_BUILD_UI=OFF \
            -DCPUGAUGE_BUILD_BENCH=OFF -DGTest_DIR="$gtest/install/lib/cmake/GTest" &&
        cmake --build build-m32 &&
        ctest --test-dir build-m32 --output-on-failure -j2 -LE 'emulation|load'
}

job_asan() {
    cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCPUGAUGE_WERROR=ON \
        -DCPUGAUGE_SANITIZE=address,undefined -DCPUGAUGE_BUILD_BENCH=OFF &&
        cmake --build build-asan &&
        ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
            ctest --test-dir build-asan --output-on-failure -j2 -LE load
}

job_valgrind() {
    valgrind --error-exitcode=1 --leak-check=full --show-leak-kinds=definite,indirect \
        --errors-for-leak-kinds=definite,indirect build/bin/cpugauge-cli
}

job_emulation() {
    ctest --test-dir build --output-on-failure -L emulation &&
        ctest --test-dir build-m32 --output-on-failure -L emulation
}

# Runs one job with its output in build-ci/NAME.log and its outcome in build-ci/NAME.result.
run() {
    local name=$1 start=$SECONDS status
    "job_$name" >"$logs/$name.log" 2>&1
    status=$?
    echo "$((SECONDS - start)) $status" >"$logs/$name.result"
    return "$status"
}

report() {
    local name=$1 seconds status
    if [[ ! -f $logs/$name.result ]]; then
        echo "job $name: not run, failed"
        return 1
    fi
    read -r seconds status <"$logs/$name.result"
    if ((status == 0)); then
        echo "job $name: $seconds s, passed"
        # ctest's closing lines, or valgrind's verdict
        grep -E '^(100% tests passed|[0-9]+% tests passed|Total Test time)|ERROR SUMMARY' \
            "$logs/$name.log" | sed 's/^/    /'
    else
        echo "job $name: $seconds s, failed (exit $status); the end of build-ci/$name.log:"
        tail -n 60 "$logs/$name.log" | sed 's/^/    /'
    fi
    return "$status"
}

jobs=("$@")
rm -f "$logs"/*.result
start=$SECONDS
if ((${#jobs[@]})); then
    for name in "${jobs[@]}"; do
        declare -F "job_$name" >/dev/null || {
            echo "ci-jobs: no job '$name'" >&2
            exit 2
        }
        run "$name"
    done
else
    jobs=(valgrind asan m32 emulation)
    # Two lanes for two cores; emulation needs the 32-bit build. The sanitizer build is the
    # larger one (it has the window too), so it compiles two at a time, the 32-bit one one.
    (
        export CMAKE_BUILD_PARALLEL_LEVEL=2
        run valgrind
        run asan
    ) &
    lane=$!
    CMAKE_BUILD_PARALLEL_LEVEL=1 run m32 && run emulation
    wait "$lane"
fi

failed=0
for name in "${jobs[@]}"; do
    report "$name" || failed=1
done
echo "ci-jobs: $((SECONDS - start)) s in all, $( ((failed)) && echo "some failed" || echo "all passed")"
exit "$failed"
