#!/usr/bin/env bash
# Takes the screenshot that the AppStream metadata names anew: the window's end-to-end run in an
# X session at 96 dpi, after its three measurements. Needs build/ from scripts/build.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
ctest --test-dir build --output-on-failure -R '^e2e\.window$'
cp build/cpugauge-window.png packaging/screenshots/cpugauge.png
echo "packaging/screenshots/cpugauge.png: $(identify -format '%wx%h' packaging/screenshots/cpugauge.png)"
