#!/usr/bin/env bash
# shellcheck disable=SC2317 # the job_ functions are called by name
# The builds that prove more than the native one: a 32-bit build (m32), an AddressSanitizer and
# UndefinedBehaviorSanitizer build (asan), a memory check of the console companion (valgrind),
# other processor models under QEMU (emulation), the Windows builds, tested under Wine (windows),
# and a 64-bit ARM build, tested under QEMU (arm64). Needs build/ from scripts/build.sh, except
# the windows and arm64 jobs.
#   scripts/ci-jobs.sh            all jobs, two lanes side by side
#   scripts/ci-jobs.sh m32 asan   just those, one after the other
# Prints "job NAME: N s, passed|failed" for each, naming the step a job failed in where it has
# steps, and fails when any job failed; full logs are in build-ci/. Each job configures, builds
# and tests with its preset in CMakePresets.json.
set -uo pipefail
cd "$(dirname "$0")/.." || exit 2
root=$PWD
logs=$root/build-ci
mkdir -p "$logs"

# GoogleTest from the sources Debian ships, built for another target: build_gtest DIR TOOLCHAIN.
# The presets find it in DIR/install. Line tables only, as the presets build, and without
# optimisation, as the tests' own code.
# Through ccache as the presets, unless the environment names a compiler launcher.
build_gtest() {
    local dir=$1 toolchain=$2 launcher=()
    [[ ! -v CMAKE_CXX_COMPILER_LAUNCHER ]] && command -v ccache >/dev/null &&
        launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    cmake -S /usr/src/googletest -B "$dir/build" -G Ninja -DBUILD_GMOCK=OFF \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" "${launcher[@]}" \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O0 -g1 -DNDEBUG" \
        -DCMAKE_INSTALL_PREFIX="$dir/install" &&
        cmake --build "$dir/build" &&
        cmake --install "$dir/build" >/dev/null
}

job_m32() {
    step "build GoogleTest for i386" \
        build_gtest "$root/build-gtest-m32" "$root/cmake/i386-linux-gnu.cmake" &&
        step "configure build-m32" cmake --preset m32 &&
        step "build build-m32" cmake --build --preset m32 &&
        step "unit tests" ctest --preset m32
}

job_asan() {
    step "configure build-asan" cmake --preset asan &&
        step "build build-asan" cmake --build --preset asan &&
        step "tests" ctest --preset asan
}

job_valgrind() {
    # Keeping the runs is checked too, in a history of the build's own.
    XDG_STATE_HOME="$PWD/build/valgrind-state" valgrind --error-exitcode=1 --leak-check=full --show-leak-kinds=definite,indirect \
        --errors-for-leak-kinds=definite,indirect build/bin/cpugauge-cli
}

# Everything for 64-bit ARM, the window and its history included, built against Debian's arm64
# packages (scripts/arm64-sysroot.sh; where a build started it in the background, the step waits
# for it) and run under qemu-aarch64: every unit test, the history's tests, the window's tests
# offscreen, the arm64 package checked and run, the window in an X session driven from outside,
# then the console companion on ARM models of several architecture versions, their reports in the
# log.
job_arm64() {
    step "arm64 sysroot (scripts/arm64-sysroot.sh)" bash scripts/arm64-sysroot.sh &&
        step "build GoogleTest for aarch64" \
            build_gtest "$root/build-gtest-arm64" "$root/cmake/aarch64-linux-gnu.cmake" &&
        step "configure build-arm64" cmake --preset arm64 &&
        step "build build-arm64" cmake --build --preset arm64 &&
        step "unit tests under QEMU" ctest --preset arm64 -LE emulation \
            -E '^(ui|e2e)\.|[hH]istory' &&
        step "history tests under QEMU" ctest --preset arm64 -R '[hH]istory' &&
        step "window tests offscreen under QEMU" ctest --preset arm64 -R '^ui\.' -E History &&
        step "arm64 package: install, .deb, lintian, run" \
            ctest --preset arm64 -R '^e2e\.(install|deb)$' --verbose &&
        step "arm64 window on Xvfb under QEMU" ctest --preset arm64 -R '^e2e\.window$' --verbose &&
        step "ARM models under QEMU" ctest --preset arm64 -L emulation --verbose
}

job_emulation() {
    ctest --test-dir build --no-tests=error --output-on-failure -L emulation &&
        ctest --test-dir build-m32 --no-tests=error --output-on-failure -L emulation
}

# The core, CPU.dll and cpugauge-cli for 64-bit Windows with their tests under Wine, the archive
# and the installer a user would download, and a build-only 32-bit variant (no 32-bit program runs
# on a kernel without 32-bit support, Wine's included). Both keep their history in an SQLite built
# from Debian's sources, made while the other jobs build (sqlite_fetch).
job_windows() {
    # A private Wine prefix, and a server that stays up between programs: without it every test
    # waits seconds for the last one's server to go. wineboot starts Wine's own background
    # programs before CTest does, or they would inherit its output pipes and hold them open.
    export WINEPREFIX=$root/build-win64/wine WINEDEBUG=-all
    # Two compilers at most when run alone; the lanes below choose for themselves.
    export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-2}
    mkdir -p "$WINEPREFIX"
    # A server still up from an earlier run of this prefix would refuse to make way for this one.
    wineserver -k 2>/dev/null
    step "start Wine's server and background programs" start_wine &&
        step "build GoogleTest for 64-bit Windows" \
            build_gtest "$root/build-gtest-win64" "$root/cmake/x86_64-w64-mingw32.cmake" &&
        step "SQLite's source file (sqlite-amalgamation.sh)" sqlite_ready &&
        step "configure build-win64" cmake --preset win64 &&
        step "build build-win64" cmake --build --preset win64 &&
        step "unit tests under Wine" ctest --preset win64 &&
        step "pack the zip, unpack it and run the program from it" windows_archive_check &&
        step "install, run, upgrade and remove the installer" windows_installer_check &&
        step "configure build-win32" cmake --preset win32 &&
        step "build build-win32" cmake --build --preset win32 &&
        step "32-bit CPU.dll exports Speed and SpeedSampled alone" bash tests/speed-plugin/pe-check.sh \
            i686-w64-mingw32-objdump exports build-win32/lib/cpugauge/CPU.dll Speed SpeedSampled &&
        step "32-bit programs import system DLLs only" bash tests/speed-plugin/pe-check.sh \
            i686-w64-mingw32-objdump imports build-win32/lib/cpugauge/CPU.dll \
            build-win32/bin/cpugauge-cli.exe
    local status=$?
    wineserver -k
    return "$status"
}

# SQLite's single source file for the Windows builds: made from Debian's source package in
# build-deps/sqlite, once, in the background from the start of the run, beside the builds of the
# jobs before the windows job. sqlite_ready waits for it, or makes it when it was not started.
sqlite_fetch() {
    local start=$SECONDS status=0
    bash scripts/sqlite-amalgamation.sh >"$logs/sqlite.log" 2>&1 || status=$?
    echo "sqlite-amalgamation.sh: $((SECONDS - start)) s, exit $status" >>"$logs/sqlite.log"
    return "$status"
}
sqlite_ready() {
    local status=0
    if [[ -v sqlite_pid ]]; then
        wait "$sqlite_pid" || status=$?
    else
        sqlite_fetch || status=$?
    fi
    cat "$logs/sqlite.log"
    return "$status"
}

start_wine() {
    wineserver -p && wineboot --init
}

# The zip as a user unpacks it: the program, run from another folder, finds CPU.dll in it.
windows_archive_check() {
    local unpacked=$root/build-win64/unpacked
    rm -rf "$unpacked" && mkdir -p "$unpacked" &&
        (cd build-win64 && cpack -G ZIP >/dev/null) &&
        (cd "$unpacked" && cmake -E tar xf "$root"/build-win64/cpugauge-cli-*-win64.zip) &&
        echo "archive:" && (cd "$unpacked" && find . -type f | sort) &&
        (cd /tmp && wine "$unpacked"/cpugauge-cli-*-win64/bin/cpugauge-cli.exe --json) \
            >"$unpacked/report.json" &&
        cat "$unpacked/report.json" &&
        python3 tests/support/check-report.py "$unpacked/report.json"
}

# The installer as a user runs it, in the job's Wine prefix: installed for the machine under
# Program Files in the zip's layout with a Start-menu entry, the program measures and keeps its
# history from there, an installer of a later version replaces it and the earlier one then
# refuses to, and removing it leaves nothing behind. Any earlier cpugauge-cli in the prefix is
# removed first.
windows_installer_check() {
    local installed="$WINEPREFIX/drive_c/Program Files/cpugauge" version later msi upgrade
    local major minor patch tweak code before after
    # Wine would turn the Start-menu entry into one of this machine's own desktop menus.
    local -x WINEDLLOVERRIDES="winemenubuilder.exe=d"
    version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build-win64/CMakeCache.txt)
    IFS=. read -r major minor patch tweak <<<"$version"
    later=$major.$minor.$((patch + 1)).${tweak:-0}
    msi=$root/build-win64/cpugauge-$version-win64.msi
    upgrade=$root/build-win64/msi-upgrade/cpugauge-$later-win64.msi
    cmake --build build-win64 --target msi >/dev/null &&
        mkdir -p "$(dirname "$upgrade")" &&
        cmake -D WIXL=wixl -D WXS="$root/packaging/windows/cpugauge.wxs" \
            -D STAGE="$root/build-win64/msi-stage" -D VERSION="$later" -D OUTPUT="$upgrade" \
            -P packaging/windows/Msi.cmake || return
    echo "installers: $(stat -c '%n %s bytes' "$msi" "$upgrade" | sed "s|$root/||" | paste -sd,)"
    for code in $(installed_products | cut -d' ' -f1); do
        echo "removing an earlier $code" && wine msiexec /x "$code" /qn || return
    done
    wine msiexec /i "$msi" /qn &&
        expect_installed "$version" &&
        echo "installed:" &&
        (cd "$installed" && find . -type f | sort) | tee build-win64/msi-files &&
        diff <(cd build-win64/msi-stage && find . -type f | sort) build-win64/msi-files &&
        [[ -n $(start_menu_entry) ]] &&
        echo "Start menu: cpugauge-cli console.lnk" || return
    before=$(history_runs "$installed") &&
        (cd /tmp && wine "$installed/bin/cpugauge-cli.exe" --json) >build-win64/msi-report.json &&
        cat build-win64/msi-report.json &&
        python3 tests/support/check-report.py build-win64/msi-report.json &&
        after=$(history_runs "$installed") &&
        echo "history: $before runs before the measurement, $after after" &&
        ((after > before)) || return
    wine msiexec /i "$upgrade" /qn &&
        expect_installed "$later" &&
        wine "$installed/bin/cpugauge-cli.exe" --version || return
    # The earlier version refuses to replace the later one.
    if wine msiexec /i "$msi" /qn; then
        echo "the earlier installer replaced the later version"
        return 1
    fi
    expect_installed "$later" &&
        wine msiexec /x "$upgrade" /qn &&
        expect_installed "" &&
        if [[ -e $installed || -n $(start_menu_entry) ]]; then
            echo "left behind:" && find "$installed" "$WINEPREFIX/drive_c" -name 'cpugauge*'
            return 1
        fi &&
        echo "removed: nothing left under Program Files, no Start-menu entry"
}

# The cpugauge-cli products Windows Installer lists as installed: "PRODUCT-CODE VERSION" lines.
installed_products() {
    wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s | tr -d '\r' |
        awk '/^HKEY_/ { if (name == "cpugauge-cli") print code, version
                        n = split($0, parts, "\\"); code = parts[n]; name = version = "" }
             $1 == "DisplayName" { name = $3 }
             $1 == "DisplayVersion" { version = $3 }
             END { if (name == "cpugauge-cli") print code, version }'
}

# The installer's Start-menu entry, wherever Wine put it.
start_menu_entry() {
    find "$WINEPREFIX/drive_c" -name 'cpugauge-cli console.lnk'
}

# Exactly the one version installed, or none for "".
expect_installed() {
    local products
    products=$(installed_products)
    echo "installed products: ${products:-none}"
    [[ $(cut -d' ' -f2 <<<"$products") == "$1" ]]
}

# How many runs the history holds, as the installed program lists them.
history_runs() {
    (cd /tmp && wine "$1/bin/cpugauge-cli.exe" history --json) |
        python3 -c 'import json, sys; print(len(json.load(sys.stdin)["runs"]))'
}

# Runs one named step of the current job: step NAME COMMAND... Its time goes to
# build-ci/JOB.times; a failure is written to the log and to build-ci/JOB.step, so that the
# report names the step.
step() {
    local name=$1 start=$SECONDS status=0
    shift
    echo "== step: $name"
    "$@" || status=$?
    printf '      %-52s %4d s\n' "$name" $((SECONDS - start)) >>"$logs/$job.times"
    ((status == 0)) && return 0
    echo "== step failed (exit $status): $name"
    echo "$name" >"$logs/$job.step"
    return "$status"
}

# Runs one job with its output in build-ci/NAME.log and its outcome in build-ci/NAME.result.
run() {
    local name=$1 start=$SECONDS status
    job=$name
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
        [[ -f $logs/$name.times ]] && cat "$logs/$name.times"
        # ctest's closing lines, or valgrind's verdict
        grep -E '^(100% tests passed|[0-9]+% tests passed|Total Test time)|ERROR SUMMARY' \
            "$logs/$name.log" | sed 's/^/    /'
    else
        local where=""
        [[ -f $logs/$name.step ]] && where=" in step '$(cat "$logs/$name.step")'"
        echo "job $name: $seconds s, failed$where (exit $status)"
        [[ -f $logs/$name.times ]] && cat "$logs/$name.times"
        echo "    the end of build-ci/$name.log:"
        tail -n 60 "$logs/$name.log" | sed 's/^/    /'
    fi
    return "$status"
}

jobs=("$@")
rm -f "$logs"/*.result "$logs"/*.step "$logs"/*.times "$logs/sqlite.log"
start=$SECONDS
if ((${#jobs[@]} == 0)) || [[ " ${jobs[*]} " == *" windows "* ]]; then
    sqlite_fetch &
    sqlite_pid=$!
fi
if ((${#jobs[@]})); then
    for name in "${jobs[@]}"; do
        declare -F "job_$name" >/dev/null || {
            echo "ci-jobs: no job '$name'" >&2
            exit 2
        }
        run "$name"
    done
else
    jobs=(valgrind asan arm64 m32 emulation windows)
    # Two lanes for two cores, of about the same processor time; emulation needs the 32-bit
    # build. Each lane compiles two at a time, so that a lane testing or done leaves no processor
    # idle while the other compiles.
    export CMAKE_BUILD_PARALLEL_LEVEL=2
    (
        run valgrind
        run asan
        run arm64
    ) &
    lane=$!
    run m32 && run emulation
    run windows
    wait "$lane"
fi

failed=0
for name in "${jobs[@]}"; do
    report "$name" || failed=1
done
echo "ci-jobs: $((SECONDS - start)) s in all, $( ((failed)) && echo "some failed" || echo "all passed")"
exit "$failed"
