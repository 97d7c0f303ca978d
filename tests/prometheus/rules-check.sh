#!/usr/bin/env bash
# The example rules: checked, then unit-tested by promtool over made-up figures, each file of tests
# on its own. Usage: rules-check.sh RULES TESTS...
set -euo pipefail
command -v promtool >/dev/null ||
    { echo "skipped: promtool is missing (scripts/deps.sh test installs prometheus)"; exit 77; }
promtool check rules "$1"
promtool test rules "${@:2}"
