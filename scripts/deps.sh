#!/usr/bin/env bash
# Installs the Debian packages cpugauge needs to build and test, skipping what is already there.
set -euo pipefail

packages=(
    # the 32-bit build, the emulated processors and the memory check
    g++-multilib googletest qemu-user valgrind
    cmake ninja-build g++ make pkg-config
    libgtest-dev python3 valgrind locales
    # the window, and its tests in an X session as a person and a screen reader see it
    qt6-base-dev fonts-urw-base35
    xvfb openbox xdotool x11-utils imagemagick
    dbus at-spi2-core python3-pyatspi
    # desktop integration and the Debian package
    desktop-file-utils appstream dpkg-dev file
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

# A German locale, so that the tests can check number formatting with decimal commas.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
    localedef -i de_DE -f UTF-8 de_DE.UTF-8
fi
