"""How right the console's notes are: each note scored against the figure it stands beside.

Every run is a fresh `cpugauge-cli MEASUREMENT --json --no-save` writing to a file, for cpu,
speed, whetstone and cores. Three settings: quiet; two busy loops left to the scheduler; one busy
process of 400 ms started right before the run, as a pipe's reader starting up would be.

Every figure is scored: the generation, the speed index, the Whetstone, and from cores each
processor's figure alone and together. A figure counts as disturbed when it lies outside Tukey's
fences of the same figure's quiet runs (1.5 interquartile ranges beyond the quartiles): the
interquartile range itself holds only half of the quiet runs by definition. A figure is noted when
its conditions hold a doubt. Scores are pooled over the settings, per figure: a note on a
disturbed figure is a true positive, a note on an undisturbed one a false positive.

The efficiency is shown as well, noted when any figure it is made of is noted or a reason names
steal, but not held to the goal: it is a ratio, and a machine that slows the figures alone and
together alike leaves it inside its fences while every figure it is made of is rightly noted.

Given several builds, the runs alternate between them, so that whatever else the machine does
falls on each alike; each build is judged against its own quiet runs.

    python3 bench/notes_bench.py [--runs N] [--only cpu,speed,whetstone,cores] [--details]
                                 [BUILD_DIR ...]
"""

import argparse
import json
import os
import re
import statistics
import subprocess
import tempfile
import threading
import time

BUSY_LOOP = ["sh", "-c", "while :; do :; done"]
MEASUREMENTS = ("cpu", "speed", "whetstone", "cores")
SETTINGS = ("quiet", "busy", "short")
GOAL = 0.9


def figures_of(measurement, report):
    """Each figure of a report as (name, value, noted, notes)."""
    if measurement == "cores":
        return cores_figures(report)
    value = {"cpu": "generation", "speed": "raw", "whetstone": "kwips"}[measurement]
    doubts = report["conditions"]["doubts"]
    return [(measurement, report[value], bool(doubts), doubts)]


def cores_figures(report):
    figures = []
    any_noted = False
    notes = []
    for processor in report["processors"]:
        if "kwips_alone" not in processor:
            continue
        for part in ("alone", "together"):
            doubts = processor[f"conditions_{part}"]["doubts"]
            any_noted = any_noted or bool(doubts)
            notes += doubts
            figures.append((f"cores {part} {processor['cpu']}", processor[f"kwips_{part}"],
                            bool(doubts), doubts))
    steal = [reason for reason in report["reasons"] if "(steal)" in reason]
    if "efficiency" in report:
        figures.append(("cores efficiency", report["efficiency"], any_noted or bool(steal),
                        notes + steal))
    return figures


def run(cli, measurement, path):
    with open(path, "w") as out:
        subprocess.run([cli, measurement, "--json", "--no-save"], stdout=out, check=True)
    with open(path) as result:
        return figures_of(measurement, json.load(result)[measurement])


def start_busy(count, seconds=None):
    loops = [subprocess.Popen(BUSY_LOOP) for _ in range(count)]
    for loop in loops if seconds is not None else []:
        # Killed by a timer, not by timeout(1): killing timeout early would orphan its loop.
        threading.Timer(seconds, loop.kill).start()
    return loops


def stop(processes):
    for process in processes:
        process.kill()
        process.wait()


def once(cli, measurement, setting, path):
    loops = []
    if setting == "busy":
        loops = start_busy(2)
        time.sleep(0.3)  # both loops running before the measurement starts
    elif setting == "short":
        loops = start_busy(1, 0.4)
    try:
        return run(cli, measurement, path)
    finally:
        stop(loops)
        time.sleep(0.2)


def fences(values):
    if len(values) < 2:
        return min(values), max(values)
    q1, _, q3 = statistics.quantiles(values, n=4)
    return q1 - 1.5 * (q3 - q1), q3 + 1.5 * (q3 - q1)


def ratio(part, whole):
    return part / whole if whole else None


def percent(value):
    return "-" if value is None else f"{value * 100:.0f} %"


def score(results, details, build):
    """results[setting] is a list of runs, each a list of (figure, value, noted, notes)."""
    names = []
    for runs in results.values():
        for figures in runs:
            names += [name for name, *_ in figures if name not in names]
    rows = []
    for name in names:
        quiet = [value for figures in results["quiet"] for n, value, *_ in figures if n == name]
        if not quiet:
            continue
        low, high = fences(quiet)
        counts = {"tp": 0, "fp": 0, "fn": 0, "tn": 0}
        per_setting = {}
        reasons = set()
        for setting, runs in results.items():
            noted_here = disturbed_here = 0
            for figures in runs:
                for n, value, noted, notes in figures:
                    if n != name:
                        continue
                    disturbed = not low <= value <= high
                    counts[("t" if noted == disturbed else "f") + ("p" if noted else "n")] += 1
                    noted_here += noted
                    disturbed_here += disturbed
                    reasons |= {re.sub(r"[0-9]+", "N", note) for note in notes}
                    if details:
                        print(f"  {build} {name:<18} {setting:<6} {value:>14.2f}"
                              f" {'DISTURBED' if disturbed else 'in fences':<9}"
                              f" {'; '.join(notes) if noted else '-'}")
            per_setting[setting] = (noted_here, disturbed_here, len(runs))
        rows.append((name, low, high, counts, per_setting, sorted(reasons)))
    return rows + pooled(rows)


def pooled(rows):
    """The processors' figures alone and together, each part over every processor."""
    sums = []
    for part in ("alone", "together"):
        mine = [row for row in rows if row[0].startswith(f"cores {part} ")]
        if len(mine) < 2:
            continue
        counts = {key: sum(row[3][key] for row in mine) for key in ("tp", "fp", "fn", "tn")}
        per_setting = {s: tuple(sum(row[4][s][i] for row in mine) for i in range(3))
                       for s in mine[0][4]}
        sums.append((f"cores {part} (all)", min(row[1] for row in mine),
                     max(row[2] for row in mine), counts, per_setting, []))
    return sums


def print_table(build, rows):
    print(f"\n{build}")
    print(f"  {'figure':<20} {'fences':^27}  {'noted/disturbed/runs per setting':<40}"
          f" {'TP':>3} {'FP':>3} {'FN':>3} {'TN':>3} {'precision':>9} {'recall':>6}  goal")
    for name, low, high, c, per_setting, reasons in rows:
        settings = "  ".join(f"{s} {n}/{d}/{r}" for s, (n, d, r) in per_setting.items())
        precision = ratio(c["tp"], c["tp"] + c["fp"])
        recall = ratio(c["tp"], c["tp"] + c["fn"])
        # Without a note (no precision) and without a disturbed figure (no recall) there is
        # nothing to be wrong about; with only one of them, the other is 0.
        met = all(value is None or value >= GOAL for value in (precision, recall))
        goal = "met" if met else "NOT met"
        if name == "cores efficiency":
            goal = "derived"
        print(f"  {name:<20} {low:>13.2f}..{high:<12.2f}  {settings:<40}"
              f" {c['tp']:>3} {c['fp']:>3} {c['fn']:>3} {c['tn']:>3}"
              f" {percent(precision):>9} {percent(recall):>6}  {goal}")
    notes = sorted({note for *_, reasons in rows for note in reasons})
    if notes:
        print("  notes given: " + "; ".join(notes))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("builds", nargs="*", default=["build"])
    parser.add_argument("--runs", type=int, default=20)
    parser.add_argument("--only", default=",".join(MEASUREMENTS))
    parser.add_argument("--details", action="store_true", help="every run's figures and notes")
    options = parser.parse_args()
    measurements = [m for m in options.only.split(",") if m]
    clis = [os.path.join(build, "bin", "cpugauge-cli") for build in options.builds]

    print(f"load average at the start: {' '.join(f'{x:.2f}' for x in os.getloadavg())};"
          f" {os.cpu_count()} processors; {options.runs} runs per setting")
    # results[build][measurement][setting] = [figures of each run]
    results = {cli: {m: {s: [] for s in SETTINGS} for m in measurements} for cli in clis}
    with tempfile.TemporaryDirectory() as work:
        path = os.path.join(work, "out.json")
        for measurement in measurements:
            for setting in SETTINGS:
                for _ in range(options.runs):
                    for cli in clis:
                        results[cli][measurement][setting].append(
                            once(cli, measurement, setting, path))
    print(f"load average at the end: {' '.join(f'{x:.2f}' for x in os.getloadavg())}")

    for build, cli in zip(options.builds, clis):
        rows = []
        for measurement in measurements:
            rows += score(results[cli][measurement], options.details, build)
        print_table(build, rows)


if __name__ == "__main__":
    main()
