#!/usr/bin/env bash
# Runs the console companion on an emulated ARM processor model, once as text and once as JSON,
# prints both, and checks the processor text in each and that the JSON report is whole, its three
# Whetstone samples all computing the same answer.
#   arm-report-under-qemu.sh MODEL TEXT EMULATOR [ARGUMENTS...] -- PROGRAM
# Exits 77 (skipped) only when the emulator is not installed.
set -uo pipefail

model=$1 expected=$2
shift 2
emulator=()
while [[ $# -gt 0 && $1 != -- ]]; do
    emulator+=("$1")
    shift
done
shift
program=$1

if ! command -v "${emulator[0]}" >/dev/null; then
    echo "SKIPPED: ${emulator[0]} is not installed (Debian package qemu-user)"
    exit 77
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
for form in text json; do
    options=()
    [[ $form == json ]] && options=(--json --repeat 3)
    echo "== ${emulator[*]} -cpu $model cpugauge-cli ${options[*]}"
    "${emulator[@]}" -cpu "$model" "$program" "${options[@]}" >"$scratch/$form" 2>"$scratch/errors"
    status=$?
    cat "$scratch/$form" "$scratch/errors"
    if ((status != 0)); then
        echo "FAILED: exit status $status"
        exit 1
    fi
done

line=$(head -n 1 "$scratch/text")
if [[ $line != "CPU Type: $expected" ]]; then
    echo "FAILED: got '$line', expected 'CPU Type: $expected'"
    exit 1
fi
python3 - "$scratch/json" "$expected" <<'CHECK'
import json
import sys

report = json.load(open(sys.argv[1], encoding="utf-8"))
cpu = report["cpu"]
problems = []
if cpu["text"] != sys.argv[2]:
    problems.append(f"cpu.text is {cpu['text']!r}, expected {sys.argv[2]!r}")
if cpu["text"] != f"ARMv{cpu['generation']}":
    problems.append(f"cpu.generation {cpu['generation']} does not give {cpu['text']!r}")
if not report["speed"]["raw"] > 0:
    problems.append("no speed index read")
if report["whetstone"].get("answer") != "same":
    problems.append(f"the Whetstone's answer is {report['whetstone'].get('answer')!r}: "
                    f"{report['whetstone'].get('answer_detail')}")
elif not report["whetstone"]["kwips"] > 0:
    problems.append("no Whetstone rating")
machine = report.get("machine")
if not isinstance(machine, dict):
    problems.append("no machine object naming the processor")
elif 0 in (machine.get(key) for key in ("packages", "cores", "threads", "max_mhz")):
    problems.append(f"machine: 0 where null is meant: {machine}")
for key in ("cpu", "speed", "whetstone"):
    if "hypervisor" in report[key]["conditions"]:
        problems.append(f"{key}: a hypervisor reading, which ARM gives a program no means to make")
sys.exit("FAILED: " + "; ".join(problems) if problems else None)
CHECK
