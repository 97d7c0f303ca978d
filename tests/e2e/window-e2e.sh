#!/usr/bin/env bash
# Installs cpugauge into a temporary prefix and drives the installed window in a real X session:
# Xvfb on a free display, openbox, a private D-Bus session. Usage: window-e2e.sh BUILD_DIR [DPI]
# [CURSOR_IMAGE] (144 and 192 dpi, as Xft.dpi in the server's resources, make Qt draw at 1.5x and
# 2x; CURSOR_IMAGE reads back the cursor the server shows).
source "$(dirname "$0")/session.sh"
dpi=${2:-96}
export CPUGAUGE_CURSOR_IMAGE=${3:-}

Xvfb -displayfd 3 -screen 0 2400x1400x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
wait_for test -s "$work/display" || { echo "Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
DISPLAY=":$(cat "$work/display")"
export DISPLAY

openbox >"$work/openbox.log" 2>&1 &
pids+=($!)
wait_for eval 'xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"' || true

# What xrdb -merge would do; set once the window manager holds the server, which otherwise
# resets and forgets it when its last client leaves.
xprop -root -f RESOURCE_MANAGER 8s -set RESOURCE_MANAGER "Xft.dpi:	$dpi"

case $dpi in
96) mode=x11 screenshot="$build/cpugauge-window.png" ;;
144) mode=x11-1.5x screenshot="$build/cpugauge-window-1.5x.png" ;;
*) mode=x11-2x screenshot="$build/cpugauge-window-2x.png" ;;
esac
run_window_e2e "$screenshot" "$mode"
