#!/usr/bin/env bash
# cpugauge-cli --prometheus feeds Debian's node_exporter through its textfile collector: the
# scraped metrics hold the file's figures, the machine and a step planted in its history, and the
# collector reports no error. Usage: node-exporter-e2e.sh CPUGAUGE_CLI
set -euo pipefail
cli=$1
here=$(dirname "$0")
work=$(mktemp -d)
trap 'stop_servers; rm -rf "$work"' EXIT
# shellcheck source=servers.sh
source "$here/servers.sh"
need prometheus-node-exporter promtool curl python3
mkdir "$work/textfile"

# A history of the test's own, with a step in this machine's Whetstone runs.
export XDG_STATE_HOME="$work/state"
"$cli" whetstone >/dev/null
step_time=$(python3 "$here/seed-step.py" "$XDG_STATE_HOME/cpugauge/history.sqlite3")
"$cli" --prometheus "$work/textfile/cpugauge.prom" >"$work/report.txt"
cat "$work/textfile/cpugauge.prom"
python3 "$here/machine-check.py" "$work/textfile/cpugauge.prom" "$step_time"
# Prometheus's own linter: the format, and the names by its conventions.
promtool check metrics <"$work/textfile/cpugauge.prom"
echo "ok: promtool check metrics"

start_node_exporter exporter "$work/textfile"
curl -fsS "http://127.0.0.1:$port/metrics" >"$work/scrape.txt"
grep -E '^(cpugauge_|node_textfile_scrape_error)' "$work/scrape.txt"
python3 "$here/same-series.py" "$work/textfile/cpugauge.prom" "$work/scrape.txt"
grep -qx 'node_textfile_scrape_error 0' "$work/scrape.txt" ||
    { echo "the collector reports an error"; exit 1; }
echo "ok: node_exporter serves every figure of the file, node_textfile_scrape_error 0"

# The check can fail: a file with a timestamp is refused whole, and the collector says so.
printf 'stamped_metric 1 1700000000000\n' >"$work/textfile/stamped.prom"
curl -fsS "http://127.0.0.1:$port/metrics" >"$work/scrape.txt"
if ! grep -qx 'node_textfile_scrape_error 1' "$work/scrape.txt" ||
    grep -q '^stamped_metric' "$work/scrape.txt"; then
    echo "a file with a timestamp was not refused"
    exit 1
fi
python3 "$here/same-series.py" "$work/textfile/cpugauge.prom" "$work/scrape.txt"
echo "ok: a file with timestamps is refused (node_textfile_scrape_error 1), cpugauge's still served"
