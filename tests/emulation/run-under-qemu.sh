#!/usr/bin/env bash
# Runs a program on an emulated processor model and compares the first line it prints.
#   run-under-qemu.sh QEMU MODEL EXPECTED [--name-with COMMAND...] -- PROGRAM [ARGUMENTS...]
# With --name-with, the program prints a generation number and COMMAND NUMBER names it.
# Exits 77 (skipped) only when the emulator is not installed.
set -uo pipefail

qemu=$1 model=$2 expected=$3
shift 3
namer=()
if [[ ${1:-} == --name-with ]]; then
    shift
    while [[ $# -gt 0 && $1 != -- ]]; do
        namer+=("$1")
        shift
    done
fi
[[ ${1:-} == -- ]] && shift

if ! command -v "$qemu" >/dev/null; then
    echo "SKIPPED: $qemu is not installed (Debian package qemu-user)"
    exit 77
fi

errors=$(mktemp)
trap 'rm -f "$errors"' EXIT
output=$("$qemu" -cpu "$model" "$@" 2>"$errors")
status=$?
# QEMU lists the model's features it cannot emulate; they do not touch the family.
stderr=$(grep -v "TCG doesn't support requested feature" "$errors")
if ((status != 0)); then
    echo "FAILED: $qemu -cpu $model $* exited with $status: $output $stderr"
    exit 1
fi
line=${output%%$'\n'*}
if ((${#namer[@]})); then
    line=$("${namer[@]}" "$line") || {
        echo "FAILED: ${namer[*]} $line"
        exit 1
    }
fi
if [[ $line != "$expected" ]]; then
    echo "FAILED: $qemu -cpu $model $*: got '$line', expected '$expected'"
    exit 1
fi
echo "$qemu -cpu $model: $line"
