#!/usr/bin/env bash
# Installs cpugauge into a temporary prefix and drives the installed window in a Wayland session:
# weston's headless backend on a private socket, a private D-Bus session.
# Usage: window-e2e-wayland.sh BUILD_DIR
source "$(dirname "$0")/session.sh"
unset DISPLAY
# --debug lets weston-screenshooter take the screenshots.
weston --backend=headless-backend.so --use-pixman --width=1024 --height=768 --no-config \
    --socket=cpugauge-e2e --debug --log="$work/weston.log" 2>/dev/null &
pids+=($!)
wait_for test -S "$work/runtime/cpugauge-e2e" ||
    { echo "weston did not start"; cat "$work/weston.log"; exit 1; }
export WAYLAND_DISPLAY=cpugauge-e2e

mkdir "$work/shots"
status=0
run_window_e2e "$work/shots/cpugauge-wayland.png" wayland || status=$?
cp "$work"/shots/*.png "$build/" 2>/dev/null || true
exit "$status"
