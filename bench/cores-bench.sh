#!/usr/bin/env bash
# What cpugauge-cli cores costs here, and its efficiency and reasons quiet and beside one busy
# loop, runs of the two settings interleaved; and the single whetstone figure against a worker's
# alone figure on processor 0, which shows what a worker process costs the figure.
# Usage: bash bench/cores-bench.sh BUILD_DIR [RUNS]
# Prints figures, never fails on them. Every output goes to a file in a private folder.
set -euo pipefail
build=${1:?usage: cores-bench.sh BUILD_DIR [RUNS]}
runs=${2:-10}
cli=$build/bin/cpugauge-cli
work=$(mktemp -d)
# The runs are kept, as a user's would be, but in a history of the bench's own.
export XDG_STATE_HOME="$work/state"
loop=""
cleanup() {
    [[ -n $loop ]] && kill "$loop" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

echo "load before: $(uptime)"
for ((i = 0; i < runs; i++)); do
    for setting in quiet busy; do
        if [[ $setting == busy ]]; then
            # One busy loop, bounded, left to the scheduler; ended by its id.
            timeout 60 sh -c 'while :; do :; done' &
            loop=$!
            sleep 0.2
        fi
        start=$(date +%s%N)
        "$cli" cores --json >"$work/$setting-$i.json"
        end=$(date +%s%N)
        echo $(((end - start) / 1000)) >"$work/$setting-$i.us"
        if [[ -n $loop ]]; then
            kill "$loop"
            wait "$loop" 2>/dev/null || true
            loop=""
        fi
    done
    taskset -c 0 "$cli" whetstone --repeat 5 --json >"$work/single-$i.json"
    taskset -c 0 "$cli" cores --json >"$work/worker-$i.json"
done
echo "load after: $(uptime)"

python3 - "$work" "$runs" <<'PY'
import collections, json, re, statistics, sys
work, runs = sys.argv[1], int(sys.argv[2])
def load(name):
    with open(f"{work}/{name}") as f:
        return json.load(f)
for setting in ("quiet", "busy"):
    times = [int(open(f"{work}/{setting}-{i}.us").read()) / 1e6 for i in range(runs)]
    cores = [load(f"{setting}-{i}.json")["cores"] for i in range(runs)]
    efficiency = [c["efficiency"] for c in cores]
    # Each kind of reason once per run, its share's median apart.
    reasons = collections.Counter(k for c in cores
                                  for k in {re.sub(r"\d+ %", "N %", r) for r in c["reasons"]})
    shares = collections.defaultdict(list)
    for c in cores:
        for r in c["reasons"]:
            m = re.search(r"(\d+) %", r)
            if m:
                shares[re.sub(r"\d+ %", "N %", r)].append(int(m.group(1)))
    print(f"{setting}: {len(cores[0]['processors'])} processors, {runs} runs, "
          f"wall time median {statistics.median(times):.2f} s (max {max(times):.2f} s), "
          f"efficiency median {statistics.median(efficiency):.2f} "
          f"(from {min(efficiency):.2f} to {max(efficiency):.2f})")
    for reason, count in reasons.most_common():
        share = f" (N median {statistics.median(shares[reason])})" if shares[reason] else ""
        print(f"  {count}/{runs}: {reason}{share}")
ratios = [load(f"worker-{i}.json")["cores"]["processors"][0]["kwips_alone"] /
          load(f"single-{i}.json")["whetstone"]["kwips"] for i in range(runs)]
print(f"worker alone on processor 0 / single whetstone run on processor 0: median "
      f"{statistics.median(ratios):.3f} (from {min(ratios):.3f} to {max(ratios):.3f})")
PY
