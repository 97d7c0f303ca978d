"""Checks a JSON report of cpugauge-cli: it parses and carries a speed index read from CPU.dll.
Usage: check-report.py REPORT.json; prints the report and fails when it does not."""
import json
import sys

with open(sys.argv[1], encoding="utf-8") as file:
    text = file.read()
try:
    assert json.loads(text)["speed"]["raw"] > 0
except (ValueError, KeyError, TypeError, AssertionError) as error:
    sys.exit(f"{sys.argv[1]}: no speed index read ({error!r}):\n{text}")
