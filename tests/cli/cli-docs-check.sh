#!/usr/bin/env bash
# Holds the manual page and the bash completion to what cpugauge-cli --help says.
# Usage: cli-docs-check.sh MANPAGE COMPLETION PROGRAM [EMULATOR...]
set -euo pipefail
manpage=$1 completion=$2
shift 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
help=$("$@" --help)

options=$(grep -oE -- '(^|[ [|])--?[a-z][a-z-]*' <<<"$help" | grep -oE -- '--?[a-z][a-z-]*' | sort -u)
options+=$'\n--'
names=$(grep -oE '\[[a-z]+\]' <<<"$help" | tr -d '[]' | sort -u)
[[ $(wc -w <<<"$options") -ge 5 && $(wc -w <<<"$names") == 5 ]] ||
    { echo "could not read the options and names from --help:"; echo "$help"; exit 1; }

warnings=$(groff -man -Tascii -ww -z "$manpage" 2>&1)
[[ -z $warnings ]] || { echo "groff warns about the manual page:"; echo "$warnings"; exit 1; }
page=$(groff -man -rHY=0 -Tascii -P-c -P-b -P-u "$manpage" 2>/dev/null)
for word in $options $names; do
    grep -qE -- "(^|[^-a-z])$word([^-a-z]|$)" <<<"$page" ||
        { echo "the manual page does not mention $word"; exit 1; }
done
echo "ok: the manual page names every option and name of --help"

# Every member the program writes, read from its own JSON (what this machine exposes).
members=$({ "$@" --json --repeat 2; "$@" --json --repeat 1 cores; } | python3 -c '
import json, sys
def keys(value):
    if isinstance(value, dict):
        for key, inner in value.items():
            yield key
            yield from keys(inner)
    elif isinstance(value, list):
        for inner in value:
            yield from keys(inner)
decoder, text, found = json.JSONDecoder(), sys.stdin.read(), set()
while text.strip():
    value, end = decoder.raw_decode(text.strip())
    found |= set(keys(value))
    text = text.strip()[end:]
print("\n".join(sorted(found)))') ||
    { echo "could not read the members of --json"; exit 1; }
for word in $members; do
    grep -qE -- "(^|[^_a-z])$word([^_a-z]|$)" <<<"$page" ||
        { echo "the manual page does not describe the JSON member $word"; exit 1; }
done
# Every metric the program writes for Prometheus.
"$@" --prometheus "$work/cpugauge.prom" >/dev/null ||
    { echo "could not write the Prometheus file"; exit 1; }
metrics=$(grep -oE '^cpugauge_[a-z_]+' "$work/cpugauge.prom" | sort -u)
[[ $(wc -w <<<"$metrics") -ge 5 ]] || { echo "too few metrics:"; cat "$work/cpugauge.prom"; exit 1; }
for word in $metrics; do
    grep -qE -- "(^|[^_a-z])$word([^_a-z]|$)" <<<"$page" ||
        { echo "the manual page does not describe the metric $word"; exit 1; }
done
for phrase in "write error" "note:" "Cannot load CPU.dll" "did not return within" \
    "Wrong answer from the Whetstone on processor" "WRONG ANSWERS" "FILES" "SEE ALSO" \
    "cpugauge(1)"; do
    # As read: the lines joined, the blanks that justify them squeezed.
    grep -qF -- "$phrase" <<<"$(tr -s ' \n' ' ' <<<"$page")" ||
        { echo "the manual page lacks \"$phrase\""; exit 1; }
done
echo "ok: the manual page describes every JSON member, the note, the plug-in and its files"

# The same exit statuses in both: --help's "Exit status:" paragraph, the page's EXIT STATUS.
help_statuses=$(sed -n '/^Exit status:/,$p' <<<"$help" | grep -oE '(^|[ ,:])[0-9] (when|on)' |
    grep -oE '[0-9]' | sort -u | tr '\n' ' ')
page_statuses=$(sed -n '/^EXIT STATUS/,/^[A-Z]/p' <<<"$page" | grep -oE '^ +[0-9] ' |
    tr -d ' ' | sort -u | tr '\n' ' ')
[[ -n $help_statuses && $help_statuses == "$page_statuses" ]] ||
    { echo "exit statuses: --help gives '$help_statuses', the manual page '$page_statuses'"; exit 1; }
echo "ok: the manual page gives the exit statuses --help gives: $help_statuses"

# shellcheck source=/dev/null
source "$completion"
complete_line() { # the words typed so far, the last one being completed
    COMP_WORDS=(cpugauge-cli "$@")
    COMP_CWORD=$#
    COMPREPLY=()
    _cpugauge_cli
    printf '%s\n' "${COMPREPLY[@]}" | sort -u | sed '/^$/d'
}
expect() {
    local what=$1 expected=$2
    shift 2
    local got
    got=$(complete_line "$@")
    [[ $got == "$(sed '/^$/d' <<<"$expected" | sort -u)" ]] ||
        { printf 'completing %s gave:\n%s\nexpected:\n%s\n' "$what" "$got" "$expected"; exit 1; }
    echo "ok: completing $what"
}
measure_options=$(grep -vxE -- '--(plot|changes|fail-if-slower)' <<<"$options")
expect "an option" "$measure_options" -
expect "a name or a command" "$names"$'\nhistory\ncompare' ""
expect "a started command" "history" hi
# --help and --version go with every command, as the program reads them.
expect "an option of history" $'--json\n--plot\n--changes\n--help\n--version\n--' history -
expect "an option of compare" $'--json\n--fail-if-slower\n--help\n--version\n--' compare -
# compare holds only timed figures to earlier ones: no generation, nothing measured only now.
expect "a timed name after compare" "whetstone" compare --json speed ""
expect "a kept name after history" $'cpu\nwhetstone\nsustained' history speed ""
expect "the number after --fail-if-slower" "" compare --fail-if-slower ""
expect "no command after a name" "" speed hi
expect "a started name" "whetstone" wh
expect "the number after --repeat" "" --repeat ""
touch "$work/figures.prom"
(cd "$work" && expect "the file after --prometheus" "figures.prom" --prometheus fig)
(cd "$work" && expect "the file after --prometheus=" "figures.prom" --prometheus = fig)
(cd "$work" && expect "the file just after --prometheus=" $'cpugauge.prom\nfigures.prom' --prometheus =)
expect "the number after --repeat=" "" --repeat = ""
expect "after --" "" -- -
expect "a name after --" "$names" --json -- ""
expect "a name after an option, and no command" "$names" --json ""
expect "a name not yet given" "$(grep -vx speed <<<"$names")" speed ""
expect "no name when all are given" "" cpu whetstone speed cores sustained ""
