#!/usr/bin/env bash
# The Whetstone figure as the shipped programs give it, each run in a fresh process with its
# output going to a file: cpugauge-cli against two independent plain Whetstones (every global
# volatile; plain globals kept by a compiler barrier at the top of each loop iteration), and the
# window (driven over AT-SPI in a private Xvfb session) against cpugauge-cli and the barrier-kept
# one, in turn.
#   bench/frontends-bench.sh [BUILD_DIR] [PAIRS]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
pairs=${2:-11}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
xvfb=
cleanup() {
    [[ -n $xvfb ]] && kill "$xvfb" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime"
# The runs measured here stay out of the user's history.
export XDG_STATE_HOME="$work/state"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
for _ in $(seq 100); do [[ -s "$work/display" ]] && break; sleep 0.1; done
DISPLAY=":$(cat "$work/display")"
export DISPLAY

dbus-run-session -- /usr/bin/python3 "$here/frontends_bench.py" "$build" "$pairs" "$work"
