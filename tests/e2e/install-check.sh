#!/usr/bin/env bash
# Installs cpugauge into a temporary prefix, checks the layout, validates the desktop entry and
# the AppStream metadata, and runs the installed programs without any help from the environment.
# Usage: install-check.sh BUILD_DIR APP_ID
# A cross build's programs run under CPUGAUGE_EMULATOR (its words separated by blanks).
set -euo pipefail
build=$1
id=$2
read -ra emulator <<<"${CPUGAUGE_EMULATOR:-}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null

for file in bin/cpugauge bin/cpugauge-cli lib/cpugauge/CPU.dll lib/cpugauge/cpugauge-speed-host \
    "share/applications/$id.desktop" "share/metainfo/$id.metainfo.xml" \
    "share/icons/hicolor/scalable/apps/$id.svg" share/man/man1/cpugauge-cli.1.gz \
    share/man/man1/cpugauge.1.gz share/doc/cpugauge/copyright share/doc/cpugauge/changelog.gz \
    share/bash-completion/completions/cpugauge-cli; do
    [[ -f "$prefix/$file" ]] || { echo "missing: $file"; exit 1; }
done
for size in 16 24 32 48 64 128 256; do
    png="$prefix/share/icons/hicolor/${size}x${size}/apps/$id.png"
    [[ $(identify -format '%wx%h' "$png") == "${size}x${size}" ]] || { echo "bad icon: $png"; exit 1; }
done
echo "ok: layout"

desktop-file-validate "$prefix/share/applications/$id.desktop"
echo "ok: desktop-file-validate"
# Docks match a window to its launcher by its class: the window's own (WM_CLASS, from the
# program's name) must be the one the entry names.
grep -qx 'StartupWMClass=cpugauge' "$prefix/share/applications/$id.desktop" ||
    { echo "the desktop entry does not name the window's class cpugauge"; exit 1; }
echo "ok: the desktop entry names the window's class"
appstreamcli validate --pedantic --no-net "$prefix/share/metainfo/$id.metainfo.xml"

# No environment at all: the plug-in is found beside the program's folder.
env -i XDG_STATE_HOME="$work/state" "${emulator[@]}" "$prefix/bin/cpugauge-cli" --json \
    >"$work/cli.json"
/usr/bin/python3 "$(dirname "$0")/../support/check-report.py" "$work/cli.json"
echo "ok: installed cpugauge-cli loads $prefix/lib/cpugauge/CPU.dll"
