#!/usr/bin/env bash
# Checks a Windows file's tables with objdump:
#   pe-check.sh OBJDUMP exports FILE NAME...   the file exports exactly these names
#   pe-check.sh OBJDUMP imports FILE...        the files import only DLLs every Windows has
set -euo pipefail
objdump=$1 what=$2
shift 2

exports() {
    # The rows after "[Ordinal/Name Pointer] Table" up to the blank line: "[   0] Speed".
    "$objdump" -p "$1" | awk '/\[Ordinal\/Name Pointer\] Table/ { on = 1; next }
                              on && /^[[:space:]]*$/ { on = 0 }
                              on { print $NF }'
}

case $what in
exports)
    file=$1
    shift
    expected=$(printf '%s\n' "$@")
    actual=$(exports "$file")
    echo "exports of $file: ${actual//$'\n'/ }"
    [[ $actual == "$expected" ]]
    ;;
imports)
    status=0
    for file in "$@"; do
        dlls=$("$objdump" -p "$file" | sed -n 's/^[[:space:]]*DLL Name: //p' | sort -u)
        echo "imports of $file: ${dlls//$'\n'/ }"
        for dll in $dlls; do
            case ${dll,,} in
            kernel32.dll | msvcrt.dll | user32.dll | advapi32.dll | ntdll.dll) ;;
            *)
                echo "  not a system DLL: $dll"
                status=1
                ;;
            esac
        done
    done
    exit "$status"
    ;;
*)
    echo "pe-check.sh: unknown check '$what'" >&2
    exit 2
    ;;
esac
