#!/usr/bin/env bash
# The systemd service and timer as installed: systemd-analyze verify finds nothing to say, and the
# service's command line, run as written, writes the file node_exporter reads.
# Usage: systemd-check.sh BUILD_DIR CPUGAUGE_CLI
set -euo pipefail
build=$1 cli=$(realpath "$2")
command -v systemd-analyze >/dev/null ||
    { echo "skipped: systemd-analyze is missing (Debian's systemd package)"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

DESTDIR="$work/root" cmake --install "$build/packaging/prometheus" --prefix /usr >/dev/null
units=$(find "$work/root" -name 'cpugauge-prometheus.*')
[[ $(wc -l <<<"$units") == 2 ]] || { echo "installed units:"; echo "$units"; exit 1; }
echo "installed: $(tr "\n" " " <<<"${units//"$work/root"/}")"

# systemd looks the program up in its own path; here it is the build's, nowhere in that path.
service=$(grep '\.service$' <<<"$units") timer=$(grep '\.timer$' <<<"$units")
command=$(sed -n 's/^ExecStart=//p' "$service")
[[ $command == "cpugauge-cli "* ]] || { echo "ExecStart runs something else: $command"; exit 1; }
mkdir "$work/verify"
sed "s|^ExecStart=cpugauge-cli |ExecStart=$cli |" "$service" >"$work/verify/${service##*/}"
cp "$timer" "$work/verify/"
# --man=no: the manual page is not installed here.
status=0
output=$(systemd-analyze verify --man=no "$work"/verify/* 2>&1) || status=$?
if [[ $status != 0 || -n $output ]]; then
    echo "systemd-analyze verify (status $status):"
    echo "$output"
    exit 1
fi
echo "ok: systemd-analyze verify"
grep -qx 'WantedBy=timers.target' "$timer" || { echo "the timer is not for timers.target"; exit 1; }

# The command line as written, into a folder of ours instead of Debian's.
read -ra arguments <<<"${command#cpugauge-cli }"
"$cli" "${arguments[@]//\/var\/lib\/prometheus\/node-exporter/$work}" >/dev/null
grep -q '^cpugauge_whetstone_kwips ' "$work/cpugauge.prom" ||
    { echo "the service's command wrote no figures"; exit 1; }
echo "ok: the service's command writes $(grep -c '^cpugauge_' "$work/cpugauge.prom") samples"
