#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh test
scripts/build.sh
status=0
# The 32-bit, sanitizer, memory-check and emulation jobs; then the native tests, whose summary
# closes the output.
bash scripts/ci-jobs.sh || status=1
ctest --preset dev || status=1
exit "$status"
