#!/usr/bin/env bash
# A fleet of two: two node_exporters, each fed by its own cpugauge-cli --prometheus run, scraped by
# Debian's Prometheus server, which is asked over its HTTP API for both hosts' figures; the server
# also loads the example rules. Host a's history holds a step, host b's none: the step alert
# fires for a alone, and the median of the hosts' processor is recorded. Usage: fleet-e2e.sh
# CPUGAUGE_CLI RULES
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
    # Each host keeps a history of its own; a's has a step in its Whetstone runs.
    export XDG_STATE_HOME="$work/state-$host"
    step_time=()
    if [[ $host == a ]]; then
        "$cli" whetstone >/dev/null
        step_time=("$(python3 "$here/seed-step.py" "$XDG_STATE_HOME/cpugauge/history.sqlite3")")
    fi
    "$cli" --prometheus "$work/$host/cpugauge.prom" >/dev/null
    python3 "$here/machine-check.py" "$work/$host/cpugauge.prom" "${step_time[@]}"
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
metrics=(cpugauge_whetstone_kwips cpugauge_speed_index cpugauge_generation_info
    cpugauge_figure_doubtful cpugauge_answer_wrong cpugauge_measurement_duration_seconds
    cpugauge_machine_info cpugauge_step_percent cpugauge_step_time_seconds)
for metric in "${metrics[@]}"; do
    api query "$metric" >"$work/$metric.json"
done
python3 - "$work" "$here" "${metrics[@]}" <<'CHECK'
import json, pathlib, sys
work = pathlib.Path(sys.argv[1])
sys.path.insert(0, sys.argv[2])
from promtext import samples, series_name

def written(host):
    """The samples of a host's file, by metric and the labels beyond the host's own."""
    return samples(work / host / "cpugauge.prom")

def served(metric):
    found = {}
    for sample in json.loads((work / f"{metric}.json").read_text())["data"]["result"]:
        labels = sample["metric"]
        extra = {k: v for k, v in labels.items()
                 if k not in ("__name__", "host", "instance", "job")}
        found[(labels["host"], series_name(metric, extra))] = float(sample["value"][1])
    return found

served_all = {}
for metric in sys.argv[3:]:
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

# The fleet's rules on what the hosts wrote: each figure joined to its host's processor as the
# rules join them; the median of the processor's clean Whetstone figures (none when both runs
# raised a doubt, as on a busy machine); and a's step alone alerts.
for ((i = 0; i < 600; i++)); do
    api query 'ALERTS{alertname="CpugaugeStepDown",alertstate="firing"}' >"$work/alerts.json"
    grep -q '"host":"a"' "$work/alerts.json" && break
    sleep 0.1
done
api query 'cpu_model:cpugauge_whetstone_kwips:median' >"$work/median.json"
api query 'cpugauge_whetstone_kwips * on (instance, job)
    group_left (cpu_vendor, cpu_family, cpu_model, cpu_stepping) cpugauge_machine_info' \
    >"$work/joined.json"
python3 - "$work" "$here" <<'CHECK'
import json, pathlib, statistics, sys
work = pathlib.Path(sys.argv[1])
sys.path.insert(0, sys.argv[2])
from promtext import parse

alerts = json.loads((work / "alerts.json").read_text())["data"]["result"]
fired = sorted((a["metric"]["host"], a["metric"]["measurement"]) for a in alerts)
if fired != [("a", "whetstone")]:
    sys.exit(f"CpugaugeStepDown fired for {fired}, not for host a's whetstone alone")
print("ok: CpugaugeStepDown fires for host a's whetstone alone")

clean, processor, expected_joined = [], None, {}
for host in ("a", "b"):
    lines = [parse(line) for line in (work / host / "cpugauge.prom").read_text().splitlines()
             if line and not line.startswith("#")]
    by_name = {(name, labels.get("measurement")): (labels, value) for name, labels, value in lines}
    processor = {k: v for k, v in by_name[("cpugauge_machine_info", None)][0].items()
                 if k.startswith("cpu_") and v}
    kwips = by_name[("cpugauge_whetstone_kwips", None)][1]
    expected_joined[host] = (processor, kwips)
    if by_name[("cpugauge_figure_doubtful", "whetstone")][1] == 0:
        clean.append(kwips)
joined = {}
for sample in json.loads((work / "joined.json").read_text())["data"]["result"]:
    labels = sample["metric"]
    joined[labels["host"]] = ({k: v for k, v in labels.items() if k.startswith("cpu_")},
                              float(sample["value"][1]))
if joined != expected_joined:
    sys.exit(f"the figures joined to their processors are {joined}, not {expected_joined}")
print(f"ok: each host's figure joins its processor: {joined}")
medians = json.loads((work / "median.json").read_text())["data"]["result"]
got = [(m["metric"], float(m["value"][1])) for m in medians]
expected = ([(dict(processor, __name__="cpu_model:cpugauge_whetstone_kwips:median"),
              statistics.median(clean))] if clean else [])
if len(got) != len(expected) or any(
        g[0] != e[0] or abs(g[1] - e[1]) > 1e-9 * e[1] for g, e in zip(got, expected)):
    sys.exit(f"the recorded median is {got}, not {expected}")
print(f"ok: the median of the processor's {len(clean)} clean figure(s): {got}")
CHECK
