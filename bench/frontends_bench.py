"""Compares the Whetstone figure of the shipped front-ends, run alternately in fresh processes.

Each program writes to a file and nothing else runs beside it: a reader of its output starting
up at the same time is load too, and on two cores lowered the figure by about a fifth. The window
is started, its "Whetstones Index" pressed over AT-SPI and Label3 read once the result is there.
"""

import json
import os
import re
import statistics
import subprocess
import sys
import time

import pyatspi


def run_to_file(command, path, env=None):
    with open(path, "w") as out:
        subprocess.run(command, stdout=out, check=True, env=env)
    with open(path) as result:
        return result.read()


def console(build, work):
    text = run_to_file([os.path.join(build, "bin", "cpugauge-cli"), "whetstone", "--json"],
                       os.path.join(work, "cli.json"))
    return json.loads(text)["whetstone"]["kwips"]


def plain(build, work, program="plain_whetstone"):
    return float(run_to_file([os.path.join(build, "bin", program)],
                             os.path.join(work, program + ".txt")))


def barrier_kept(build, work):
    return plain(build, work, "plain_barrier_whetstone")


def in_turn(runs, i):
    """Runs each in a rotating order, so drift in the machine hits them alike; returns their
    figures in the order given."""
    figures = [None] * len(runs)
    for k in range(len(runs)):
        j = (i + k) % len(runs)
        figures[j] = runs[j]()
    return figures


def wait_for(probe, timeout=20.0, interval=0.2):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        try:
            value = probe()
            if value:
                return value
        except Exception:  # the accessibility tree changes while the program starts
            pass
        time.sleep(interval)
    raise RuntimeError("the window did not answer in time")


def find(root, role, name):
    for child in root:
        if child is None:
            continue
        if child.getRole() == role and child.name == name:
            return child
        found = find(child, role, name)
        if found is not None:
            return found
    return None


def window(build):
    env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb",
               LC_ALL="C.UTF-8")
    program = subprocess.Popen([os.path.join(build, "bin", "cpugauge")], env=env,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        app = wait_for(lambda: next((a for a in pyatspi.Registry.getDesktop(0)
                                     if a is not None and a.name == "cpugauge"), None))
        button = wait_for(lambda: find(app, pyatspi.ROLE_PUSH_BUTTON, "Whetstones Index"))
        label = wait_for(lambda: find(app, pyatspi.ROLE_LABEL, "Label3"))
        time.sleep(0.5)  # let the start-up settle, as a person would before clicking
        action = button.queryAction()
        action.doAction(next(i for i in range(action.nActions)
                             if action.getName(i).lower() in ("press", "click")))
        text = wait_for(lambda: re.fullmatch(r"[0-9,]+\.[0-9]{2}", label.name), interval=0.5)
        return float(text.group(0).replace(",", ""))
    finally:
        program.terminate()
        program.wait(timeout=10)


def report(name, ratios):
    print(f"{name}: median {statistics.median(ratios):.3f} over {len(ratios)} pairs "
          f"(range {min(ratios):.3f} to {max(ratios):.3f})", flush=True)


def main():
    build, pairs, work = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    cli_vs_plain, cli_vs_barrier, window_vs_cli, window_vs_barrier = [], [], [], []
    cli_figures, plain_figures, barrier_figures, window_figures = [], [], [], []
    for i in range(pairs):
        c, p, b = in_turn([lambda: console(build, work), lambda: plain(build, work),
                           lambda: barrier_kept(build, work)], i)
        cli_vs_plain.append(c / p)
        cli_vs_barrier.append(c / b)
        cli_figures.append(c)
        plain_figures.append(p)
        barrier_figures.append(b)
    for i in range(pairs):
        w, c, b = in_turn([lambda: window(build), lambda: console(build, work),
                           lambda: barrier_kept(build, work)], i)
        window_vs_cli.append(w / c)
        window_vs_barrier.append(w / b)
        window_figures.append(w)
    print(f"KWIPS medians: cpugauge-cli {statistics.median(cli_figures):,.0f}, "
          f"plain volatile {statistics.median(plain_figures):,.0f}, "
          f"plain barrier-kept {statistics.median(barrier_figures):,.0f}, "
          f"window {statistics.median(window_figures):,.0f}")
    report("cpugauge-cli / plain Whetstone, every global volatile", cli_vs_plain)
    report("cpugauge-cli / plain Whetstone, barrier-kept", cli_vs_barrier)
    report("window / plain Whetstone, barrier-kept", window_vs_barrier)
    report("window / cpugauge-cli", window_vs_cli)


if __name__ == "__main__":
    main()
