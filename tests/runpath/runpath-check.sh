#!/usr/bin/env bash
# Fails when an ELF file of the build, in the build tree or installed into a temporary prefix, has
# a RUNPATH or RPATH entry the loader would read relative to the current folder: an empty one
# (CMake's padding is a row of colons) or one that starts with neither / nor $ORIGIN.
# Usage: runpath-check.sh BUILD_DIR
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null

# True when a search list has an entry that names no fixed folder.
unsafe() {
    local list=$1 entry
    [[ -z $list || $list == :* || $list == *: || $list == *::* ]] && return 0
    local IFS=:
    for entry in $list; do
        [[ $entry == /* || $entry == '$ORIGIN'* || $entry == '${ORIGIN}'* ]] || return 0
    done
    return 1
}

checked=0
failed=0
while IFS= read -r -d '' file; do
    [[ $(head -c 4 "$file" | od -An -tx1 | tr -d ' \n') == 7f454c46 ]] || continue
    checked=$((checked + 1))
    while IFS= read -r line; do
        list=${line#*\[}
        list=${list%\]}
        if unsafe "$list"; then
            echo "unsafe search list in $file: [$list]"
            failed=1
        fi
    done < <(readelf -d "$file" 2>/dev/null | grep -E '\((RUNPATH|RPATH)\)' || true)
done < <(find "$build" "$prefix" -name CMakeFiles -prune -o -type f -print0)

# The shipped files must have been among them.
for file in "$build"/bin/cpugauge-cli "$build"/lib/cpugauge/CPU.dll \
    "$build"/lib/cpugauge/cpugauge-speed-host "$prefix"/bin/cpugauge-cli \
    "$prefix"/lib/cpugauge/CPU.dll "$prefix"/lib/cpugauge/cpugauge-speed-host; do
    [[ -f $file ]] || { echo "missing: $file"; failed=1; }
done
echo "checked $checked ELF files"
exit "$failed"
