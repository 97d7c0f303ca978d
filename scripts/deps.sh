#!/usr/bin/env bash
# Installs the Debian packages cpugauge needs to build and run, skipping what is already there:
#   scripts/deps.sh              to build and run
#   scripts/deps.sh test-build   ... and to build the tests, with what their configure looks for
#   scripts/deps.sh test         ... and to run every test and every CI job
set -euo pipefail
case ${1:-} in
"" | test-build | test) ;;
*)
    echo "usage: scripts/deps.sh [test-build | test]" >&2
    exit 2
    ;;
esac

# What building and running needs.
packages=(
    cmake ninja-build g++ make pkg-config libgtest-dev python3
    nlohmann-json3-dev qt6-base-dev libxcb1-dev fonts-urw-base35
    # the history of runs
    libsqlite3-dev
    # the window in a Wayland session
    qt6-wayland
    # the compiler cache a rebuild takes its objects from
    ccache
)
# What building the tests needs besides: the headers of the cursor reader, and the folders
# configure asks systemd and bash-completion for.
if [[ ${1:-} == test || ${1:-} == test-build ]]; then
    packages+=(libx11-dev libxfixes-dev bash-completion systemd)
fi
# What running them needs besides.
if [[ ${1:-} == test ]]; then
    packages+=(
        locales valgrind
        # the 32-bit build, its history's SQLite, and the emulated processors
        g++-multilib libsqlite3-dev:i386 googletest qemu-user
        # the window in an X session, as a person and a screen reader see it
        xvfb openbox xdotool x11-utils imagemagick dbus at-spi2-core python3-pyatspi
        # ... and in a Wayland session (weston's headless backend)
        weston
        # the sans-serif fonts the form falls back to when its own is missing
        fonts-dejavu-core fonts-liberation2 fonts-noto-core
        # the manual page's check
        groff-base
        # the layout check of the sources
        clang-format
        # desktop integration and the Debian package
        desktop-file-utils appstream dpkg-dev file lintian
        # the fleet: node_exporter, the Prometheus server with promtool (systemd-analyze comes
        # with systemd above)
        prometheus prometheus-node-exporter curl
        # the sanitizer build: clang and its sanitizers' runtimes
        clang libclang-rt-14-dev
        # the 64-bit ARM build, run under qemu-user: clang with the aarch64 linker
        # (g++-aarch64-linux-gnu conflicts with g++-multilib); its libraries are Debian's arm64
        # packages, unpacked by scripts/arm64-sysroot.sh
        binutils-aarch64-linux-gnu
        # the Windows builds, and Wine to test the 64-bit one; tclsh to make SQLite's single
        # source file from Debian's sources (scripts/sqlite-amalgamation.sh), and wixl for the
        # installer
        g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix wine wine64 tcl wixl
    )
fi

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
        missing+=("$package")
done
if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    # The 32-bit libraries come from Debian's i386 architecture, beside the native ones.
    if [[ " ${missing[*]}" == *:i386* ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
        dpkg --add-architecture i386
    fi
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# A German locale, so that the tests can check number formatting with decimal commas, and an
# Indian one for its grouping of digits in twos above the thousands.
for name in de_DE en_IN; do
    if [[ ${1:-} == test ]] && ! locale -a 2>/dev/null | grep -qi "^$name\.utf-\?8$"; then
        localedef -i "$name" -f UTF-8 "$name.UTF-8"
    fi
done
