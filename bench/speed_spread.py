"""The speed read as a whole process: its time, and the spread of its figure between fresh
processes against that of a plain timed loop of the same kind (build/bin/plain_speed_loop).

The two run alternately, each writing to a file. The spread is the interquartile range against
the median, which one disturbed run does not move.

    python3 bench/speed_spread.py [BUILD_DIR] [RUNS]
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


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 15
    cli = [os.path.join(build, "bin", "cpugauge-cli"), "speed", "--json"]
    plain = [os.path.join(build, "bin", "plain_speed_loop")]
    speed, speed_ms, loop, loop_ms = [], [], [], []
    with tempfile.TemporaryDirectory() as work:
        # Each read is kept, as a user's would be, but in a history of the bench's own.
        os.environ["XDG_STATE_HOME"] = os.path.join(work, "state")
        out = os.path.join(work, "out")
        for i in range(runs):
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
    speed_iqr, loop_iqr = interquartile_percent(speed), interquartile_percent(loop)
    print(f"{runs} fresh processes each, alternately")
    print(f"cpugauge-cli speed: median {statistics.median(speed):.0f}, interquartile "
          f"{speed_iqr:.2f} %, process {statistics.median(speed_ms):.0f} ms median, "
          f"{max(speed_ms):.0f} ms longest")
    print(f"plain timed loop:   median {statistics.median(loop):.0f}, interquartile "
          f"{loop_iqr:.2f} %, process {statistics.median(loop_ms):.0f} ms median")
    print(f"spread, cpugauge-cli / plain loop: {speed_iqr / loop_iqr:.2f}" if loop_iqr else
          "spread of the plain loop is 0")


if __name__ == "__main__":
    main()
