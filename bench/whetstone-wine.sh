#!/usr/bin/env bash
# The Whetstone rate of the Windows build under Wine beside the native build on this machine: runs
# the two alternately, each writing its JSON to a file (a reader on a pipe would be load), and
# prints the median rate of each and their ratio. Prints figures; never fails on them.
#   bench/whetstone-wine.sh build/bin/cpugauge-cli build-win64/bin/cpugauge-cli.exe [PAIRS]
set -euo pipefail
native=$1 windows=$2 pairs=${3:-15}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
# The native runs are kept, as a user's would be, but in a history of the bench's own.
export XDG_STATE_HOME="$out/state"
export WINEDEBUG=-all

wine "$windows" --version >/dev/null # starts the Wine server before anything is timed
for ((i = 0; i < pairs; ++i)); do
    "$native" whetstone --json >"$out/native.$i.json"
    wine "$windows" whetstone --json >"$out/windows.$i.json"
done

python3 - "$out" "$pairs" <<'PY'
import json, statistics, sys
out, pairs = sys.argv[1], int(sys.argv[2])
rate = lambda kind, i: json.load(open(f"{out}/{kind}.{i}.json"))["whetstone"]["kwips"]
native = [rate("native", i) for i in range(pairs)]
windows = [rate("windows", i) for i in range(pairs)]
for i in range(pairs):
    print(f"pair {i + 1:2}: native {native[i]:12,.0f}  wine {windows[i]:12,.0f} KWIPS  "
          f"ratio {windows[i] / native[i]:.3f}")
median_native, median_windows = statistics.median(native), statistics.median(windows)
print(f"median of {pairs}: native {median_native:,.0f}  wine {median_windows:,.0f} KWIPS")
print(f"wine / native: {median_windows / median_native:.3f} (ratio of medians), "
      f"{statistics.median(w / n for w, n in zip(windows, native)):.3f} (median of pair ratios)")
PY
