#!/usr/bin/env bash
# The example alert rule: checked, then unit-tested over a week of figures by promtool.
# Usage: rules-check.sh RULES TESTS
set -euo pipefail
command -v promtool >/dev/null ||
    { echo "skipped: promtool is missing (scripts/deps.sh test installs prometheus)"; exit 77; }
promtool check rules "$1"
promtool test rules "$2"
