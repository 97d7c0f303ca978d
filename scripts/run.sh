#!/usr/bin/env bash
# Installs what is missing, builds, and starts cpugauge: the window when there is a display, the
# console companion otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh
if [[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]]; then
    exec build/bin/cpugauge "$@"
fi
echo "No display (neither DISPLAY nor WAYLAND_DISPLAY is set): running cpugauge-cli instead." >&2
exec build/bin/cpugauge-cli "$@"
