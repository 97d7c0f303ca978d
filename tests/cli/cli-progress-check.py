#!/usr/bin/env python3
"""Long work draws a progress line on a terminal on standard error and wipes it at the end;
standard output, and standard error when it is no terminal, carry no trace of it.
Usage: cli-progress-check.py CPUGAUGE_CLI"""
import os
import pty
import re
import subprocess
import sys

program = sys.argv[1]
# About two seconds of work: more than the second after which the line is drawn.
command = [program, "--repeat", "150", "whetstone"]
environment = dict(os.environ, LC_ALL="C")


def read_all(fd):
    chunks = []
    while True:
        try:
            chunk = os.read(fd, 4096)
        except OSError:  # the terminal's other end is closed
            break
        if not chunk:
            break
        chunks.append(chunk)
    return b"".join(chunks).decode()


failures = []
controller, terminal = pty.openpty()
with subprocess.Popen(command, stdout=subprocess.PIPE, stderr=terminal, env=environment) as run:
    os.close(terminal)
    drawn = read_all(controller)
    out = run.stdout.read().decode()
os.close(controller)
if run.returncode != 0:
    failures.append(f"status {run.returncode}")
report = re.compile(r"Whetstones Index: [0-9,.]+ \(median of 150 readings, [^\n]+\)\n(  note: [^\n]+\n)?")
if not report.fullmatch(out):
    failures.append(f"standard output is not the report alone: {out!r}")
lines = re.findall(r"\rcpugauge-cli: Whetstones Index (\d+)/150 *", drawn)
if not lines:
    failures.append(f"no progress line on the terminal: {drawn!r}")
elif [int(n) for n in lines] != sorted(int(n) for n in lines):
    failures.append(f"progress went backwards: {lines}")
width = max(len(line) for line in re.findall(r"\r[^\r]*", drawn)) - 1 if drawn else 0
if not drawn.endswith("\r" + " " * width + "\r"):
    failures.append(f"the line is not wiped at the end: {drawn[-80:]!r}")

piped = subprocess.run(command, capture_output=True, text=True, env=environment, check=False)
if piped.stderr:
    failures.append(f"standard error that is no terminal got {piped.stderr!r}")
if not report.fullmatch(piped.stdout):
    failures.append(f"standard output without a terminal: {piped.stdout!r}")

for failure in failures:
    print("cli-progress-check:", failure, file=sys.stderr)
sys.exit(1 if failures else 0)
