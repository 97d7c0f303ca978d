"""Checks the fleet's series of a file cpugauge-cli --prometheus wrote on this machine:
machine-check.py FILE [STEP_TIME]. cpugauge_machine_info carries what /proc/cpuinfo's first
processor and the kernel's release say; with STEP_TIME, the planted step of seed-step.py (a fifth
down, its first run at STEP_TIME) is the Whetstone's, and without it there is no step."""
import os
import sys

from promtext import samples, series_name

# x86's names, then ARM's for the same places.
KEYS = {"vendor_id": "cpu_vendor", "cpu family": "cpu_family", "model": "cpu_model",
        "stepping": "cpu_stepping", "microcode": "microcode",
        "CPU implementer": "cpu_vendor", "CPU architecture": "cpu_family",
        "CPU part": "cpu_model", "CPU revision": "cpu_stepping"}
labels = {name: "" for name in KEYS.values()}
with open("/proc/cpuinfo", encoding="utf-8") as cpuinfo:
    for line in cpuinfo:
        if not line.strip():
            break
        key, _, value = line.partition(":")
        if key.strip() in KEYS:
            labels[KEYS[key.strip()]] = value.strip()
labels["kernel"] = os.uname().release

found = samples(sys.argv[1])
machine = {s: v for s, v in found.items() if s.startswith("cpugauge_machine_info")}
expected = {series_name("cpugauge_machine_info", labels): 1}
if machine != expected:
    sys.exit(f"the machine's series is {machine}, not {expected}")
print(f"ok: {next(iter(machine))}")

steps = {s: v for s, v in found.items() if s.startswith("cpugauge_step_")}
if len(sys.argv) > 2:
    measurement = {"measurement": "whetstone"}
    percent = steps.get(series_name("cpugauge_step_percent", measurement))
    time = steps.get(series_name("cpugauge_step_time_seconds", measurement))
    if len(steps) != 2 or percent is None or abs(percent + 20) > 1e-9 or \
            time != float(sys.argv[2]):
        sys.exit(f"the steps are {steps}, not -20 % at {sys.argv[2]}")
    print(f"ok: a step of {percent:g} % at {time:.3f} s")
elif steps:
    sys.exit(f"steps where the history holds none: {steps}")
else:
    print("ok: no step")
