# The session set-up the window's end-to-end runs share; sourced, with the build folder as $1.
# Installs cpugauge into a temporary prefix ($work/prefix) with a private runtime folder, and ends
# every process added to pids when the run ends.
set -euo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

cmake --install "$build" --prefix "$work/prefix" >/dev/null
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime"

# Waits up to ten seconds for a command to succeed: wait_for COMMAND...
wait_for() {
    for _ in $(seq 100); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}

# Drives the installed window with the AT-SPI client: run_window_e2e SCREENSHOT MODE. A cross
# build's window runs under CPUGAUGE_EMULATOR, and is given longer.
run_window_e2e() {
    local limit=150
    [[ -n ${CPUGAUGE_EMULATOR:-} ]] && limit=400
    timeout "$limit" dbus-run-session -- /usr/bin/python3 "$here/window_e2e.py" "$work/prefix" "$@"
}
