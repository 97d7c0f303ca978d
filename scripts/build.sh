#!/usr/bin/env bash
# Configures and builds cpugauge into ./build (warnings are errors): CMakePresets.json's "dev".
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset dev >/dev/null
cmake --build --preset dev
