#!/usr/bin/env bash
# Holds every place that names who makes the program and where it lives to the build settings:
# configured with an identity of its own, no generated file (the metadata, the Debian files, the
# package settings, the window's compile definitions) keeps an example one, and each carries the
# given one; no program source hard-codes one; a Release build left with the examples warns; and
# the contact's old name, CPUGAUGE_CONTACT_ADDRESS, still sets it.
# Usage: identity-check.sh SOURCE_DIR GENERATOR
set -euo pipefail
source=$1 generator=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
examples='example\.(org|com|net)|org\.example'

configure() { # configure BUILD_DIR OPTION...
    local dir=$1
    shift
    cmake -S "$source" -B "$dir" -G "$generator" -DCPUGAUGE_BUILD_TESTS=OFF \
        -DCPUGAUGE_BUILD_BENCH=OFF "$@" >"$dir.log" 2>&1 || { cat "$dir.log"; exit 1; }
}

said() { # said LOG TEXT: the log holds TEXT, whatever lines CMake broke it into
    tr -s ' \n' ' ' <"$1" | grep -qF -- "$2"
}

configure "$work/own" -DCMAKE_BUILD_TYPE=Release -DCPUGAUGE_CONTACT=gauge@mail.test \
    -DCPUGAUGE_HOMEPAGE=https://gauge.test/home -DCPUGAUGE_APP_ID=test.gauge.cpugauge \
    "-DCPUGAUGE_MAINTAINER=Pat Packager <pat@debian.test>"
if grep -q 'CMake Warning' "$work/own.log"; then
    echo "a Release build with an identity of its own warns:"
    cat "$work/own.log"
    exit 1
fi
left=$(grep -rlIE --exclude-dir=CMakeFiles --exclude=CMakeCache.txt "$examples" "$work/own" || true)
[[ -z $left ]] || { echo "example identity left in:"; grep -HnE "$examples" $left; exit 1; }
echo "ok: nothing configured keeps an example identity"

expect() { # expect FILE TEXT: FILE holds TEXT
    grep -qF -- "$2" "$work/own/$1" || { echo "$1 lacks \"$2\":"; cat "$work/own/$1"; exit 1; }
}
expect CPackConfig.cmake 'CPACK_DEBIAN_PACKAGE_MAINTAINER "Pat Packager <pat@debian.test>"'
expect CPackConfig.cmake 'CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://gauge.test/home"'
expect CPackConfig.cmake 'CPACK_PACKAGE_CONTACT "gauge@mail.test"'
expect packaging/changelog ' -- Pat Packager <pat@debian.test>  '
expect packaging/copyright 'Upstream-Contact: The cpugauge developers <gauge@mail.test>'
expect packaging/copyright 'Source: https://gauge.test/home'
metainfo=packaging/test.gauge.cpugauge.metainfo.xml
expect $metainfo '<url type="homepage">https://gauge.test/home</url>'
expect $metainfo '<image>https://gauge.test/home/screenshots/cpugauge.png</image>'
expect packaging/test.gauge.cpugauge.desktop 'Icon=test.gauge.cpugauge'
grep -rqF 'CPUGAUGE_CONTACT=\"gauge@mail.test\"' "$work/own" --include=build.ninja \
    --include=Makefile --include=flags.make ||
    { echo "the window is not compiled with the contact address given"; exit 1; }
echo "ok: the package, the metadata and the window carry the identity given"

# The sources of what is built and shipped name no one of their own: the defaults stand in the
# top-level CMakeLists.txt only.
hardcoded=$(cd "$source" && grep -rlIE "$examples" cli components speedlib ui packaging resources \
    cmake scripts || true)
[[ -z $hardcoded ]] || { echo "example identity hard-coded in:"; echo "$hardcoded"; exit 1; }
echo "ok: no program source hard-codes an identity"

configure "$work/examples" -DCMAKE_BUILD_TYPE=Release
for variable in CPUGAUGE_CONTACT CPUGAUGE_HOMEPAGE CPUGAUGE_MAINTAINER CPUGAUGE_APP_ID; do
    grep -qE "^ +$variable=" "$work/examples.log" || {
        echo "a Release build with the examples does not warn about $variable:"
        cat "$work/examples.log"
        exit 1
    }
done
grep -q 'CMake Warning' "$work/examples.log"
configure "$work/examples" -DCMAKE_BUILD_TYPE=RelWithDebInfo
if grep -q 'CMake Warning' "$work/examples.log"; then
    echo "a build not meant to be shipped warns about the examples:"
    cat "$work/examples.log"
    exit 1
fi
echo "ok: a Release build with the example identity warns, other builds do not"

# A packager's configure line may still give the contact's old name: it sets the contact, says
# which name to give instead, and is taken once.
configure "$work/old" -DCPUGAUGE_CONTACT_ADDRESS=old@mail.test
said "$work/old.log" 'CPUGAUGE_CONTACT_ADDRESS is the old name of CPUGAUGE_CONTACT' ||
    { echo "the old name is taken without a word:"; cat "$work/old.log"; exit 1; }
for again in first second; do
    grep -qF 'CPACK_PACKAGE_CONTACT "old@mail.test"' "$work/old/CPackConfig.cmake" &&
        grep -rqF 'CPUGAUGE_CONTACT=\"old@mail.test\"' "$work/old" --include=build.ninja \
            --include=Makefile --include=flags.make ||
        { echo "the old name's address is not the contact ($again configure)"; exit 1; }
    [[ $again == second ]] || configure "$work/old"
done
if said "$work/old.log" 'old name'; then
    echo "configured again without the old name, it still speaks of it:"
    cat "$work/old.log"
    exit 1
fi
# Both names for two addresses: a mistake to say, not to settle at a guess.
if cmake -S "$source" -B "$work/both" -G "$generator" -DCPUGAUGE_BUILD_TESTS=OFF \
    -DCPUGAUGE_BUILD_BENCH=OFF -DCPUGAUGE_CONTACT=new@mail.test \
    -DCPUGAUGE_CONTACT_ADDRESS=old@mail.test >"$work/both.log" 2>&1; then
    echo "configured with two contacts:"
    cat "$work/both.log"
    exit 1
fi
said "$work/both.log" 'name two addresses' || { cat "$work/both.log"; exit 1; }
echo "ok: the contact's old name sets it, once and with a word, and never against the new one"
