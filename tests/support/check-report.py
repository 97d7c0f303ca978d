"""Checks a JSON report of cpugauge-cli: it parses, carries a speed index read from CPU.dll, and
names the machine's processor, with null for what the system does not tell, never 0.
Usage: check-report.py REPORT.json; prints the report and fails when it does not."""
import json
import sys

MACHINE = ["vendor", "model_name", "packages", "cores", "threads", "caches", "max_mhz",
           "current_mhz"]
CACHES = ["l1_data", "l1_instruction", "l2", "l3"]


def zeros(value, path):
    """The places in value where a number is 0 or less: no count, size or clock is."""
    if isinstance(value, dict):
        return [found for key, inner in value.items() for found in zeros(inner, f"{path}.{key}")]
    if isinstance(value, (int, float)) and not isinstance(value, bool) and value <= 0:
        return [path]
    return []


with open(sys.argv[1], encoding="utf-8") as file:
    text = file.read()
try:
    report = json.loads(text)
    assert report["speed"]["raw"] > 0, "no speed index read"
    machine = report["machine"]
    assert list(machine) == MACHINE, f"machine has {list(machine)}, not {MACHINE}"
    assert list(machine["caches"]) == CACHES, f"caches has {list(machine['caches'])}"
    assert not zeros(machine, "machine"), f"0 where null is meant: {zeros(machine, 'machine')}"
except (ValueError, KeyError, TypeError, AssertionError) as error:
    sys.exit(f"{sys.argv[1]}: not a whole report ({error!r}):\n{text}")
