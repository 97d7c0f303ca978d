"""The speed read as a whole process: its time, and the spread of its figure between fresh
processes against that of a plain timed loop of the same kind (build/bin/plain_speed_loop).

The two run alternately, each writing to a file, and each pair on one processor, the next pair on
the next one: left to the scheduler, the loop would run where this script sleeps and the speed
read's own process elsewhere, so a difference between the processors would count against one of
them alone. The spread is the interquartile range against the median, which one disturbed run
does not move. The range of 15 runs is itself a rough estimate, so the rounds repeat it and the
median of their ratios is the figure to compare.

    python3 bench/speed_spread.py [BUILD_DIR] [RUNS] [ROUNDS]
"""

import json
import os
import statistics
import subprocess
import sys
import tempfile
import time


def timed(command, path):
    with open(path, "w") as out:
        start = time.monotonic()
        subprocess.run(command, stdout=out, check=True)
        elapsed = (time.monotonic() - start) * 1000
    with open(path) as result:
        return result.read(), elapsed


def interquartile_percent(values):
    q1, _, q3 = statistics.quantiles(values, n=4, method="inclusive")
    return (q3 - q1) / statistics.median(values) * 100


def one_round(cli, plain, out, runs):
    speed, speed_ms, loop, loop_ms = [], [], [], []
    allowed = os.sched_getaffinity(0)
    processors = sorted(allowed)
    for i in range(runs):
        # The programs inherit the processor from this script, which only waits for them.
        os.sched_setaffinity(0, {processors[i % len(processors)]})
        # Alternate which goes first, so drift in the machine hits both alike.
        for which in ((0, 1) if i % 2 == 0 else (1, 0)):
            if which == 0:
                text, ms = timed(cli, out)
                speed.append(json.loads(text)["speed"]["raw"])
                speed_ms.append(ms)
            else:
                text, ms = timed(plain, out)
                loop.append(float(text))
                loop_ms.append(ms)
    os.sched_setaffinity(0, allowed)
    speed_iqr, loop_iqr = interquartile_percent(speed), interquartile_percent(loop)
    print(f"cpugauge-cli speed: median {statistics.median(speed):.0f}, interquartile "
          f"{speed_iqr:.2f} %, process {statistics.median(speed_ms):.0f} ms median, "
          f"{max(speed_ms):.0f} ms longest")
    print(f"plain timed loop:   median {statistics.median(loop):.0f}, interquartile "
          f"{loop_iqr:.2f} %, process {statistics.median(loop_ms):.0f} ms median")
    if not loop_iqr:
        print("spread of the plain loop is 0")
        return None
    print(f"spread, cpugauge-cli / plain loop: {speed_iqr / loop_iqr:.2f}")
    return speed_iqr / loop_iqr


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 15
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 1
    cli = [os.path.join(build, "bin", "cpugauge-cli"), "speed", "--json"]
    plain = [os.path.join(build, "bin", "plain_speed_loop")]
    ratios = []
    with tempfile.TemporaryDirectory() as work:
        # Each read is kept, as a user's would be, but in a history of the bench's own.
        os.environ["XDG_STATE_HOME"] = os.path.join(work, "state")
        out = os.path.join(work, "out")
        for r in range(rounds):
            print(f"round {r + 1}: {runs} fresh processes each, alternately")
            ratio = one_round(cli, plain, out, runs)
            if ratio is not None:
                ratios.append(ratio)
    if len(ratios) > 1:
        print(f"spread ratio over {len(ratios)} rounds: median {statistics.median(ratios):.2f}, "
              f"range {min(ratios):.2f} to {max(ratios):.2f}")


if __name__ == "__main__":
    main()
