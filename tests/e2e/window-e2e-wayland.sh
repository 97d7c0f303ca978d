#!/usr/bin/env bash
# Installs cpugauge into a temporary prefix and drives the installed window in a Wayland session:
# weston's headless backend on a private socket, a private D-Bus session.
# Usage: window-e2e-wayland.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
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
unset DISPLAY
# --debug lets weston-screenshooter take the screenshots.
weston --backend=headless-backend.so --use-pixman --width=1024 --height=768 --no-config \
    --socket=cpugauge-e2e --debug --log="$work/weston.log" 2>/dev/null &
pids+=($!)
for _ in $(seq 100); do [[ -S "$work/runtime/cpugauge-e2e" ]] && break; sleep 0.1; done
[[ -S "$work/runtime/cpugauge-e2e" ]] || { echo "weston did not start"; cat "$work/weston.log"; exit 1; }
export WAYLAND_DISPLAY=cpugauge-e2e

mkdir "$work/shots"
status=0
timeout 150 dbus-run-session -- /usr/bin/python3 "$here/window_e2e.py" "$work/prefix" \
    "$work/shots/cpugauge-wayland.png" wayland || status=$?
cp "$work"/shots/*.png "$build/" 2>/dev/null || true
exit "$status"
