#!/usr/bin/env bash
# Builds the Debian package, checks its contents and that its dependencies resolve, and runs the
# programs from the unpacked package. Usage: deb-check.sh BUILD_DIR APP_ID [hardened|unhardened]
set -euo pipefail
build=$(cd "$1" && pwd)
id=$2
hardening=${3:-hardened}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" ||
    { cat "$work/cpack.log"; exit 1; }
deb=$(ls "$work"/out/cpugauge_*.deb)
echo "ok: built $(basename "$deb")"
dpkg-deb -f "$deb" Package Version Depends
depends=$(dpkg-deb -f "$deb" Depends)
for package in fonts-urw-base35 qt6-wayland libqt6widgets6; do
    grep -qE "(^|, )$package( |,|$)" <<<"$depends" || { echo "Depends lacks $package"; exit 1; }
done
echo "ok: depends on the form's font and the Wayland plug-in"

dpkg-deb -c "$deb" | awk '{print $6}' >"$work/contents"
for file in ./usr/bin/cpugauge ./usr/bin/cpugauge-cli ./usr/lib/cpugauge/CPU.dll \
    ./usr/lib/cpugauge/cpugauge-speed-host \
    "./usr/share/applications/$id.desktop" "./usr/share/metainfo/$id.metainfo.xml" \
    "./usr/share/icons/hicolor/48x48/apps/$id.png" ./usr/share/man/man1/cpugauge-cli.1.gz \
    ./usr/share/man/man1/cpugauge.1.gz ./usr/share/doc/cpugauge/copyright \
    ./usr/share/doc/cpugauge/changelog.gz \
    ./usr/share/bash-completion/completions/cpugauge-cli \
    ./usr/lib/systemd/system/cpugauge-prometheus.service \
    ./usr/lib/systemd/system/cpugauge-prometheus.timer \
    ./usr/share/doc/cpugauge/examples/cpugauge.rules.yml; do
    grep -qxF "$file" "$work/contents" || { echo "missing in package: $file"; exit 1; }
done
echo "ok: contents"

# Debian's own checks, their notes and the package's overrides shown too: no error or warning,
# and the programs hardened as Debian builds its own. What is left is explained in
# docs/install.md.
lintian --allow-root --display-info --show-overrides --fail-on error,warning "$deb" \
    >"$work/lintian.log" 2>&1 || { cat "$work/lintian.log"; exit 1; }
cat "$work/lintian.log"
if [[ $hardening == hardened ]] && grep -E '^[EWI]: cpugauge: hardening-' "$work/lintian.log"; then
    echo "not hardened as Debian's own packages are"
    exit 1
fi
echo "ok: lintian finds no error or warning, and the programs are $hardening"

# Resolves the dependencies against this system without installing anything.
apt-get -s install "$deb" >"$work/apt.log" 2>&1 || { cat "$work/apt.log"; exit 1; }
grep -q '^Inst cpugauge ' "$work/apt.log" || { cat "$work/apt.log"; exit 1; }
echo "ok: dependencies resolve"

dpkg-deb -x "$deb" "$work/root"
env -i XDG_STATE_HOME="$work/state" "$work/root/usr/bin/cpugauge-cli" --json >"$work/cli.json"
/usr/bin/python3 "$(dirname "$0")/../support/check-report.py" "$work/cli.json"
echo "ok: packaged cpugauge-cli finds its plug-in"
[[ -s $work/state/cpugauge/history.sqlite3 ]] || { echo "packaged cpugauge-cli kept no history"; exit 1; }
echo "ok: packaged cpugauge-cli keeps its runs in XDG_STATE_HOME"
mkdir -m 700 "$work/runtime"
# The window keeps running until it is closed: still up after two seconds counts as started.
status=0
timeout 2 env -i QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$work/runtime" XDG_STATE_HOME="$work/state" \
    "$work/root/usr/bin/cpugauge" || status=$?
[[ $status == 124 ]] || { echo "packaged cpugauge ended with status $status"; exit 1; }
echo "ok: packaged cpugauge starts and keeps running"
