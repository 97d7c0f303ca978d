"""How right the console's notes are: each note scored against the figure it stands beside.

Every run is a fresh `cpugauge-cli MEASUREMENT --json` writing to a file. Three settings:
quiet; two busy loops left to the scheduler; one busy process of 400 ms started right before the
run, as a pipe's reader starting up would be. A run's figure counts as disturbed when it lies
outside Tukey's fences of the quiet runs (1.5 interquartile ranges beyond the quartiles): the
interquartile range itself holds only half of the quiet runs by definition. A note is right on a
disturbed figure, a missing note on an undisturbed one.

    python3 bench/notes_bench.py [BUILD_DIR] [RUNS]
"""

import json
import os
import re
import statistics
import subprocess
import sys
import tempfile
import threading
import time

BUSY_LOOP = ["sh", "-c", "while :; do :; done"]


def run(cli, measurement, path):
    with open(path, "w") as out:
        subprocess.run([cli, measurement, "--json", "--no-save"], stdout=out, check=True)
    with open(path) as result:
        report = json.load(result)[measurement]
    value = report["raw"] if measurement == "speed" else report["kwips"]
    return value, report["conditions"]["doubts"]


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


def series(cli, measurement, setting, runs, path):
    results = []
    for _ in range(runs):
        loops = []
        if setting == "busy":
            loops = start_busy(2)
            time.sleep(0.3)  # both loops running before the measurement starts
        elif setting == "short":
            loops = start_busy(1, 0.4)
        try:
            results.append(run(cli, measurement, path))
        finally:
            stop(loops)
        time.sleep(0.2)
    return results


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 20
    cli = os.path.join(build, "bin", "cpugauge-cli")
    print(f"{'measurement':<11} {'setting':<6} {'noted':>6} {'disturbed':>9} {'right':>6}"
          f" {'median':>12}  notes")
    with tempfile.TemporaryDirectory() as work:
        path = os.path.join(work, "out.json")
        for measurement in ("speed", "whetstone"):
            quiet = series(cli, measurement, "quiet", runs, path)
            q1, _, q3 = statistics.quantiles([value for value, _ in quiet], n=4)
            low, high = q1 - 1.5 * (q3 - q1), q3 + 1.5 * (q3 - q1)
            for setting in ("quiet", "busy", "short"):
                results = quiet if setting == "quiet" else series(cli, measurement, setting,
                                                                   runs, path)
                noted = sum(1 for _, doubts in results if doubts)
                disturbed = sum(1 for value, _ in results if not low <= value <= high)
                right = sum(1 for value, doubts in results
                            if bool(doubts) == (not low <= value <= high))
                median = statistics.median(value for value, _ in results)
                reasons = sorted({re.sub(r"[0-9]+", "N", d) for _, doubts in results for d in doubts})
                print(f"{measurement:<11} {setting:<6} {noted:>3}/{runs:<2} {disturbed:>6}/{runs:<2}"
                      f" {right:>3}/{runs:<2} {median:>12.2f}  {'; '.join(reasons)}")


if __name__ == "__main__":
    main()
