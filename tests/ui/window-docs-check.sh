#!/usr/bin/env bash
# Holds the window's manual page to the form and the program: clean for groff, naming every button
# by the caption the form gives it, and every option the program's --help lists in its OPTIONS.
# Usage: window-docs-check.sh MANPAGE FORM_UI PROGRAM
# A program built for another processor runs under CPUGAUGE_EMULATOR (its words separated by
# blanks).
set -euo pipefail
manpage=$1 form=$2 program=$3
read -ra emulator <<<"${CPUGAUGE_EMULATOR:-}"
warnings=$(groff -man -Tascii -ww -z "$manpage" 2>&1)
[[ -z $warnings ]] || { echo "groff warns about the manual page:"; echo "$warnings"; exit 1; }
page=$(groff -man -rHY=0 -Tascii -P-c -P-b -P-u "$manpage" 2>/dev/null | tr -s ' \n' '  ')
captions=$(python3 -c '
import sys, xml.etree.ElementTree as tree
for widget in tree.parse(sys.argv[1]).iter("widget"):
    if widget.get("class") == "QPushButton":
        print(widget.find("property[@name=\"text\"]/string").text)' "$form")
[[ $(wc -l <<<"$captions") == 3 ]] || { echo "expected three buttons in $form:"; echo "$captions"; exit 1; }
while IFS= read -r caption; do
    grep -qF -- "$caption" <<<"$page" || { echo "the manual page does not name \"$caption\""; exit 1; }
done <<<"$captions"
for phrase in "W A I T !" "Doubtful:" "SEE ALSO" "cpugauge-cli(1)"; do
    grep -qF -- "$phrase" <<<"$page" || { echo "the manual page lacks \"$phrase\""; exit 1; }
done
# The OPTIONS section: from its heading to the next one.
options=$(groff -man -rHY=0 -Tascii -P-c -P-b -P-u "$manpage" 2>/dev/null |
    sed -n '/^OPTIONS$/,/^[A-Z]/{/^[A-Z]/!p}')
listed=$("${emulator[@]}" "$program" --help | sed -n 's/^  \(-[^ ]*\).*/\1/p')
[[ -n $listed ]] || { echo "$program --help lists no option"; exit 1; }
while IFS= read -r option; do
    grep -qF -- "$option" <<<"$options" ||
        { echo "the manual page's OPTIONS do not name $option, which --help lists"; exit 1; }
done <<<"$listed"
echo "ok: the window's manual page names the three buttons, what they show and the options"
