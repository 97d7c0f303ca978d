#!/usr/bin/env bash
# Makes the 64-bit ARM sysroot that the arm64 preset builds against and that its programs run in
# under qemu-aarch64: Debian's arm64 packages of Qt, SQLite, the C and C++ libraries and the
# form's fonts, with everything they depend on, at this machine's versions wherever the archive
# still has them, unpacked into build-arm64-sysroot/root. Beside it, in build-arm64-sysroot/dpkg,
# what dpkg would know had it installed them (status, file lists, shlibs and symbols), from which
# the arm64 package's dependencies are computed.
#   scripts/arm64-sysroot.sh
# The machine's own apt configuration and packages are left alone: the arm64 package lists, the
# downloads and an empty status live in build-arm64-sysroot/apt. Made again only when this script
# or this machine's version of a library below changes (build-arm64-sysroot/stamp); a second
# run started meanwhile waits for the first, so a build may start one in the background and the
# arm64 job wait for it.
set -euo pipefail
script=$(realpath "$0")
cd "$(dirname "$script")/.."
base=$PWD/build-arm64-sysroot
root=$base/root
arch=arm64 native=$(dpkg --print-architecture)

# What the build links and the programs load; apt adds what these depend on.
libraries=(
    # the C and C++ libraries, and GCC's start files and runtime that clang links
    libc6-dev libstdc++-12-dev libgcc-12-dev
    # the window and its tests, with its X11 link (libxcb) and its history
    qt6-base-dev libxcb1-dev libsqlite3-dev
)
# The form's font and the fallback its tests measure.
fonts=(fonts-urw-base35 fonts-dejavu-core)

mkdir -p "$base"
exec 9>"$base/lock"
flock 9

# This machine's version of each library, where it has one (scripts/deps.sh test-build installs
# them all): it decides when to make the sysroot again, with this script, which holds the lists and
# the layout. Its place counts too: the font and apt settings it writes name it.
host_versions() {
    { dpkg-query -W -f='${db:Status-Abbrev} ${Architecture} ${Package} ${Version}\n' "$@" ||
        true; } 2>/dev/null |
        awk -v native="$native" '$1 == "ii" && ($2 == native || $2 == "all") { print $3, $4 }'
}
request=$(echo "$base"; cat "$script"; host_versions "${libraries[@]}")
request_hash=$(sha256sum <<<"$request" | cut -d' ' -f1)
if [[ -f $base/stamp && $(head -n 1 "$base/stamp") == "request $request_hash" && -d $root &&
    -d $base/dpkg ]]; then
    echo "arm64 sysroot up to date: $(($(wc -l <"$base/stamp") - 1)) packages in $root"
    exit 0
fi
start=$SECONDS

# The Debian archives this machine uses, for arm64 only; other sources are not asked.
apt_dir=$base/apt
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/sources.d" \
    "$base/debs"
: >"$apt_dir/status"
debian_sources() {
    local file
    for file in /etc/apt/sources.list.d/*.sources; do
        [[ -f $file ]] || continue
        awk 'BEGIN { RS = ""; ORS = "\n\n" }
            /(^|\n)Types:[^\n]*deb( |\n|$)/ && /(^|\n)URIs:[^\n]*debian/ &&
            !/(^|\n)Enabled: *[Nn]o/' "$file" |
            grep -v -e '^#' -e '^Architectures:' | sed 's/^Types:.*/Types: deb/'
    done >"$apt_dir/sources.d/debian.sources"
    for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [[ -f $file ]] || continue
        awk '$1 == "deb" && /debian/' "$file" | sed -E 's/arch=[^] ]*//'
    done >"$apt_dir/sources.list"
}
debian_sources
# The settings as a file for APT_CONFIG, which a check of the arm64 package reads to resolve its
# dependencies on an empty arm64 system.
cat >"$apt_dir/apt.conf" <<EOF
Dir::State::Lists "$apt_dir/lists";
Dir::State::Status "$apt_dir/status";
Dir::Cache "$apt_dir/cache";
Dir::Etc::SourceList "$apt_dir/sources.list";
Dir::Etc::SourceParts "$apt_dir/sources.d";
APT::Architecture "$arch";
#clear APT::Architectures;
APT::Architectures { "$arch"; };
APT::Install-Recommends "false";
APT::Sandbox::User "root";
EOF
export APT_CONFIG=$apt_dir/apt.conf
apt-get -q update >"$apt_dir/update.log" ||
    { cat "$apt_dir/update.log"; exit 1; }

# The packages apt would install on an empty arm64 system: "PACKAGE VERSION" lines.
closure() {
    apt-get -q -s install "$@" | awk '$1 == "Inst" { print $2, substr($3, 2) }'
}
resolved=$(closure "${libraries[@]}" "${fonts[@]}")
# Where the archive still has this machine's version of a package, that one, so that the
# libraries match the headers and the tools (moc, uic, rcc) this machine has.
mapfile -t names < <(cut -d' ' -f1 <<<"$resolved")
host=$(host_versions "${names[@]}")
mapfile -t differing < <(join <(sort <<<"$resolved") <(sort <<<"$host") |
    awk '$2 != $3 { print $1 }')
if ((${#differing[@]})); then
    mapfile -t pins < <(apt-cache -q madison "${differing[@]}" |
        awk -F'|' '{ gsub(/ /, "", $1); gsub(/ /, "", $2); print $1 "=" $2 }' |
        grep -xFf <(awk '{ print $1 "=" $2 }' <<<"$host"))
    ((${#pins[@]})) && resolved=$(closure "${libraries[@]}" "${fonts[@]}" "${pins[@]}")
fi
[[ -n $resolved ]] || { echo "apt resolved no packages"; exit 1; }
join <(sort <<<"$resolved") <(sort <<<"$host") |
    awk '$2 != $3 { print "note: " $1 " " $2 " (this machine has " $3 ")" }'

# Downloads what is not in build-arm64-sysroot/debs yet: NAME_VERSION_ARCH.deb, the epoch's
# colon written %3a.
deb_of() {
    local files=("$base/debs/${1}_${2//:/%3a}_"*.deb)
    [[ -f ${files[0]} ]] && echo "${files[0]}"
}
missing=()
while read -r package version; do
    deb_of "$package" "$version" >/dev/null || missing+=("$package=$version")
done <<<"$resolved"
if ((${#missing[@]})); then
    echo "downloading ${#missing[@]} packages"
    (cd "$base/debs" && apt-get -qq download "${missing[@]}")
fi
fetched=$SECONDS
# What an earlier list needed and this one does not goes.
used=$(while read -r package version; do deb_of "$package" "$version"; done <<<"$resolved")
for deb in "$base"/debs/*.deb; do
    grep -qxF "$deb" <<<"$used" || rm -f "$deb"
done

# Unpacks each into a new tree and records it as dpkg would: the control fields in status, the
# files it brought in info/NAME.list, its shlibs and symbols files beside. The lists name the
# files where they lie on this machine, which is what dpkg-shlibdeps looks up.
rm -rf "$root.new" "$base/dpkg.new"
admin=$base/dpkg.new
mkdir -p "$root.new" "$admin/info" "$admin/updates"
: >"$admin/available"
printf '%s\n' "$native" "$arch" >"$admin/arch"
echo 1 >"$admin/info/format"
control=$(mktemp -d)
trap 'rm -rf "$control"' EXIT
while read -r package version; do
    deb=$(deb_of "$package" "$version")
    rm -rf "${control:?}"/*
    dpkg-deb -e "$deb" "$control"
    sed '1a Status: install ok installed' "$control/control" >>"$admin/status"
    echo >>"$admin/status"
    name=$package
    grep -qx 'Multi-Arch: same' "$control/control" && name=$package:$arch
    for kind in shlibs symbols; do
        [[ -f $control/$kind ]] && cp "$control/$kind" "$admin/info/$name.$kind"
    done
    dpkg-deb -X "$deb" "$root.new" | awk -v root="$root" '{ path = substr($0, 2)
        sub(/\/$/, "", path); print (path == "" ? root : root path) }' >"$admin/info/$name.list"
done <<<"$resolved"

# Links that point to an absolute path point into the sysroot instead, as the linker and the
# emulator see them.
find "$root.new" -type l -lname '/*' -print0 | while IFS= read -r -d '' link; do
    target=$(readlink "$link")
    ln -sfn "$(realpath -m --relative-to="$(dirname "$link")" "$root.new$target")" "$link"
done
# The programs' font configuration names the sysroot's fonts and a cache beside the sysroot. The
# package's own would, under the emulator, cache the sysroot's fonts in this machine's
# /var/cache/fontconfig under the names of this machine's font folders: the emulator looks in the
# sysroot only for files that are there already.
cat >"$root.new/etc/fonts/fonts.conf" <<EOF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <dir>$root/usr/share/fonts</dir>
  <cachedir>$base/fontconfig-cache</cachedir>
  <include ignore_missing="yes">$root/etc/fonts/conf.d</include>
</fontconfig>
EOF

rm -rf "$root" "$base/dpkg" "$base/fontconfig-cache"
mv "$root.new" "$root"
mv "$admin" "$base/dpkg"
# The lists were written for the tree's final place.
{
    echo "request $request_hash"
    echo "$resolved"
} >"$base/stamp"
echo "arm64 sysroot: $(wc -l <<<"$resolved") packages, $(du -sh "$root" | cut -f1) in $root," \
    "$(du -sh "$base/debs" | cut -f1) of packages; fetched in $((fetched - start)) s," \
    "unpacked in $((SECONDS - fetched)) s"
