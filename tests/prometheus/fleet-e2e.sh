#!/usr/bin/env bash
# A fleet of two: two node_exporters, each fed by its own cpugauge-cli --prometheus run, scraped by
# Debian's Prometheus server, which is asked over its HTTP API for both hosts' figures; the server
# also loads the example alert rule. Usage: fleet-e2e.sh CPUGAUGE_CLI RULES
set -euo pipefail
cli=$1 rules=$2
here=$(dirname "$0")
work=$(mktemp -d)
trap 'stop_servers; rm -rf "$work"' EXIT
# shellcheck source=servers.sh
source "$here/servers.sh"
need prometheus prometheus-node-exporter curl python3

targets=()
for host in a b; do
    mkdir "$work/$host"
    "$cli" --prometheus "$work/$host/cpugauge.prom" >/dev/null
    start_node_exporter "exporter-$host" "$work/$host"
    targets+=("$port")
    echo "host $host: node_exporter on 127.0.0.1:$port"
done
cat >"$work/prometheus.yml" <<CONFIG
global:
  scrape_interval: 1s
  evaluation_interval: 1s
rule_files:
  - $rules
scrape_configs:
  - job_name: node
    static_configs:
      - targets: ['127.0.0.1:${targets[0]}']
        labels: {host: a}
      - targets: ['127.0.0.1:${targets[1]}']
        labels: {host: b}
CONFIG
start prometheus /-/ready prometheus --config.file="$work/prometheus.yml" \
    --storage.tsdb.path="$work/data" --web.listen-address=127.0.0.1:@PORT@
echo "prometheus on 127.0.0.1:$port"

api() { # PATH [QUERY]: the server's answer as JSON
    curl -fsS -G "http://127.0.0.1:$port/api/v1/$1" ${2:+--data-urlencode "query=$2"}
}
# The server scrapes every second; give it up to a minute on a busy machine.
for ((i = 0; i < 600; i++)); do
    api query 'count(cpugauge_whetstone_kwips)' | grep -q '"value":\[[0-9.]*,"2"\]' && break
    sleep 0.1
done
for metric in cpugauge_whetstone_kwips cpugauge_speed_index cpugauge_generation_info \
    cpugauge_figure_doubtful cpugauge_answer_wrong cpugauge_measurement_duration_seconds; do
    api query "$metric" >"$work/$metric.json"
done
python3 - "$work" <<'CHECK'
import json, pathlib, sys
work = pathlib.Path(sys.argv[1])

def written(host):
    """The samples of a host's file, by metric and the labels beyond the host's own."""
    found = {}
    for line in (work / host / "cpugauge.prom").read_text().splitlines():
        if line and not line.startswith("#"):
            series, value = line.rsplit(" ", 1)
            found[series] = float(value)
    return found

def served(metric):
    found = {}
    for sample in json.loads((work / f"{metric}.json").read_text())["data"]["result"]:
        labels = sample["metric"]
        extra = {k: v for k, v in labels.items()
                 if k not in ("__name__", "host", "instance", "job")}
        series = metric + ("{" + ",".join(f'{k}="{v}"' for k, v in sorted(extra.items())) + "}"
                           if extra else "")
        found[(labels["host"], series)] = float(sample["value"][1])
    return found

served_all = {}
for metric in ("cpugauge_whetstone_kwips", "cpugauge_speed_index", "cpugauge_generation_info",
               "cpugauge_figure_doubtful", "cpugauge_answer_wrong",
               "cpugauge_measurement_duration_seconds"):
    served_all.update(served(metric))
for host in ("a", "b"):
    expected = written(host)
    got = {series: value for (h, series), value in served_all.items() if h == host}
    if got != expected:
        sys.exit(f"host {host}: the server has\n{got}\nthe file has\n{expected}")
    print(f"ok: host {host}: " + ", ".join(f"{s} {v:g}" for s, v in sorted(got.items())
                                         if "duration" not in s))
CHECK
echo "ok: the server has both hosts' figures, as their files give them"

for ((i = 0; i < 600; i++)); do
    api rules >"$work/rules.json"
    grep -q '"health":"ok"' "$work/rules.json" && break
    sleep 0.1
done
if ! grep -q '"name":"CpugaugeFigureBelowItsMedian"' "$work/rules.json" ||
    ! grep -q '"name":"CpugaugeWrongAnswer"' "$work/rules.json" ||
    ! grep -q '"health":"ok"' "$work/rules.json"; then
    echo "the alert rule is not loaded and evaluated:"
    cat "$work/rules.json"
    exit 1
fi
echo "ok: the server evaluates the example alert rules"
