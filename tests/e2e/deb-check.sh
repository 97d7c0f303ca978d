#!/usr/bin/env bash
# Builds the Debian package, checks its contents and that its dependencies resolve, and runs the
# programs from the unpacked package. Usage: deb-check.sh BUILD_DIR APP_ID [hardened|unhardened]
# A package for another architecture has its dependencies resolved on an empty system of that
# architecture, with the apt settings CPUGAUGE_TARGET_APT_CONFIG names, and its programs run under
# CPUGAUGE_EMULATOR (its words separated by blanks).
set -euo pipefail
build=$(cd "$1" && pwd)
id=$2
hardening=${3:-hardened}
read -ra emulator <<<"${CPUGAUGE_EMULATOR:-}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" ||
    { cat "$work/cpack.log"; exit 1; }
deb=$(ls "$work"/out/cpugauge_*.deb)
echo "ok: built $(basename "$deb")"
dpkg-deb -I "$deb"
# The packages named, one a line, without their versions.
depends=$(dpkg-deb -f "$deb" Depends | sed 's/ *([^)]*)//g; s/, */\n/g')
# The libraries the programs link come from dpkg-shlibdeps, which leaves out, without failing, any
# whose package it cannot tell.
for package in fonts-urw-base35 qt6-wayland libc6 libstdc++6 libqt6core6 libqt6widgets6 \
    libsqlite3-0; do
    grep -qxF "$package" <<<"$depends" || { echo "Depends lacks $package"; exit 1; }
done
echo "ok: depends on the form's font, the Wayland plug-in and the libraries the programs link"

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
dpkg-deb -x "$deb" "$work/root"
(cd "$work/root" && file usr/bin/* usr/lib/cpugauge/*)
architecture=$(dpkg-deb -f "$deb" Architecture)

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

# Resolves the dependencies without installing anything: against this system, or an empty one of
# the package's architecture.
if [[ $architecture == "$(dpkg --print-architecture)" ]]; then
    apt-get -s install "$deb" >"$work/apt.log" 2>&1 || { cat "$work/apt.log"; exit 1; }
else
    APT_CONFIG=${CPUGAUGE_TARGET_APT_CONFIG:?for a package of $architecture} \
        apt-get -s install "$deb" >"$work/apt.log" 2>&1 || { cat "$work/apt.log"; exit 1; }
fi
grep -q '^Inst cpugauge ' "$work/apt.log" || { cat "$work/apt.log"; exit 1; }
echo "ok: dependencies resolve on $architecture ($(grep -c '^Inst ' "$work/apt.log") packages)"

env -i XDG_STATE_HOME="$work/state" "${emulator[@]}" "$work/root/usr/bin/cpugauge-cli" --json \
    >"$work/cli.json"
/usr/bin/python3 "$(dirname "$0")/../support/check-report.py" "$work/cli.json"
echo "ok: packaged cpugauge-cli finds its plug-in"
[[ -s $work/state/cpugauge/history.sqlite3 ]] || { echo "packaged cpugauge-cli kept no history"; exit 1; }
echo "ok: packaged cpugauge-cli keeps its runs in XDG_STATE_HOME"
mkdir -m 700 "$work/runtime"
# The window keeps running until it is closed: still up after two seconds counts as started, ten
# under an emulator, which takes longer to start it.
status=0
wait=2
((${#emulator[@]})) && wait=10
timeout "$wait" env -i QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$work/runtime" \
    XDG_STATE_HOME="$work/state" "${emulator[@]}" "$work/root/usr/bin/cpugauge" || status=$?
[[ $status == 124 ]] || { echo "packaged cpugauge ended with status $status"; exit 1; }
echo "ok: packaged cpugauge starts and keeps running"
