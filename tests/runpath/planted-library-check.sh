#!/usr/bin/env bash
# A libgcc_s.so.1 that leaves a file behind when loaded, planted in the folder the program is run
# from, is not loaded. That it does leave the file when loaded is checked first.
# Usage: planted-library-check.sh PLANTED_LIBRARY PROGRAM
set -euo pipefail
library=$1
program=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$library" "$work/libgcc_s.so.1"
cd "$work"

LD_PRELOAD="$work/libgcc_s.so.1" /bin/true
[[ -f planted-library-ran ]] || { echo "the planted library does not show that it ran"; exit 1; }
rm planted-library-ran

status=0
"$program" speed >/dev/null 2>&1 || status=$?
if [[ -f planted-library-ran ]]; then
    echo "$program loaded libgcc_s.so.1 from the current folder"
    exit 1
fi
echo "ok: $program (exit status $status) did not load the planted library"
