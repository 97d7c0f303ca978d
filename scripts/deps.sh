#!/usr/bin/env bash
# Installs the Debian packages cpugauge needs to build and test, skipping what is already there.
set -euo pipefail

packages=(
    # the 32-bit build, the emulated processors and the memory check
    g++-multilib googletest qemu-user valgrind
    cmake ninja-build g++ make pkg-config
    libgtest-dev
)

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
        missing+=("$package")
done
if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
