#!/usr/bin/env bash
# Builds the Windows kit: every library the programs and their tests link, cross-built with
# MinGW-w64 (x86_64-w64-mingw32, posix threads) from Debian's own source packages. The kit goes into
# a cache outside the clone, one folder per recipe and source versions, and is reused when present.
# Prints the kit's folder as its last line.
#
#   scripts/windows-kit.sh [--jobs N]
#
# KESTROVA_KIT_CACHE overrides the cache (default /var/cache/kestrova/windows-kit). The CPU-seconds
# each library took are kept in <kit>/kit-times.txt.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
source "$repo/scripts/ensure-packages.sh"
source "$repo/scripts/windows/kit-apt.sh"
source "$repo/scripts/windows/kit-libraries.sh"

KIT_JOBS=8
while [ $# -gt 0 ]; do
    case $1 in
    --jobs) KIT_JOBS=$2; shift 2 ;;
    *) echo "usage: $0 [--jobs N]" >&2; exit 2 ;;
    esac
done
kestrova_ensure_packages "${KESTROVA_WINDOWS_PACKAGES[@]}"

cache=${KESTROVA_KIT_CACHE:-/var/cache/kestrova/windows-kit}
if [ ! -w "$(dirname "$cache")" ] && [ ! -d "$cache" ]; then
    kestrova_as_root mkdir -p "$cache"
    kestrova_as_root chown "$(id -u):$(id -g)" "$cache"
fi
mkdir -p "$cache"
# One build at a time per machine; a second caller waits and then finds the kit made.
exec 9>"$cache/.lock"
flock 9

# The kit's libraries in build order; Qt is pinned to the version of the installed qt6-base-dev,
# whose host tools its cross-build uses. The others take the archive's newest version.
libraries=(libdeflate libsodium openssl googletest curl qt6-base)
apt_root=$cache/apt
kit_apt_write_sources "$apt_root"
if ! kit_apt "$apt_root" update -qq >/dev/null 2>&1; then
    ls "$apt_root/lists/"*Sources* >/dev/null 2>&1 ||
        { echo "windows-kit: cannot read the archive's source lists" >&2; exit 1; }
    echo "windows-kit: the archive cannot be reached; using the source lists fetched before" >&2
fi
qt_version=$(dpkg-query -W -f='${source:Version}' qt6-base-dev)
declare -A versions
for library in "${libraries[@]}"; do
    if [ "$library" = qt6-base ]; then
        versions[$library]=$qt_version
    else
        versions[$library]=$(kit_apt_cache "$apt_root" showsrc "$library" |
            sed -n 's/^Version: //p' | sort -V | tail -n 1)
    fi
    [ -n "${versions[$library]}" ] ||
        { echo "windows-kit: no source package $library in the archive" >&2; exit 1; }
done

recipe_files=("$repo/scripts/windows-kit.sh" "$repo/scripts/windows/kit-apt.sh"
    "$repo/scripts/windows/kit-libraries.sh" "$repo/cmake/windows-toolchain.cmake")
hash=$({
    cat "${recipe_files[@]}"
    for library in "${libraries[@]}"; do echo "$library ${versions[$library]}"; done
    dpkg-query -W -f='${Version}\n' g++-mingw-w64-x86-64-posix libz-mingw-w64-dev
} | sha256sum | cut -c1-16)
kit=$cache/$hash
if [ -f "$kit/kit-times.txt" ]; then
    echo "$kit"
    exit 0
fi

work=$cache/work-$hash
rm -rf "$work" "$kit.partial"
mkdir -p "$work/sources" "$work/logs" "$kit.partial"
export KIT_PREFIX=$kit.partial KESTROVA_WINDOWS_KIT=$kit.partial
KIT_TOOLCHAIN=$repo/cmake/windows-toolchain.cmake
KIT_WORK=$work
export KIT_JOBS KIT_TOOLCHAIN KIT_WORK

times=$work/kit-times.txt
printf '%-12s %-24s %10s %10s\n' library version cpu-s wall-s >"$times"
for library in "${libraries[@]}"; do
    echo "windows-kit: $library ${versions[$library]}" >&2
    source_dir=$(kit_apt_source "$apt_root" "$work/sources/$library" "$library" "${versions[$library]}")
    build=$work/build/$library
    mkdir -p "$build"
    function_name=kit_build_${library//[-0-9]/} # qt6-base: kit_build_qtbase
    # CPU-seconds of the build and all its children, as time(1) counts them.
    if ! /usr/bin/time -f '%U %S %e' -o "$work/logs/$library.time" \
        bash -c "set -euo pipefail; source '$repo/scripts/windows/kit-libraries.sh';
                 $function_name '$source_dir' '$build' '$KIT_PREFIX'" >"$work/logs/$library.log" 2>&1; then
        tail -n 40 "$work/logs/$library.log" >&2
        echo "windows-kit: $library failed; its log is $work/logs/$library.log" >&2
        exit 1
    fi
    read -r user system wall <"$work/logs/$library.time"
    printf '%-12s %-24s %10.0f %10.0f\n' "$library" "${versions[$library]}" \
        "$(awk "BEGIN { print $user + $system }")" "$wall" >>"$times"
    rm -rf "$build"
done
awk 'NR > 1 { cpu += $3; wall += $4 } END { printf "%-12s %-24s %10.0f %10.0f\n", "total", "", cpu, wall }' \
    "$times" >>"$times"
cat "$times" >&2
# The kit's own pkg-config files and CMake packages name the prefix it was built in.
grep -rlIF "$kit.partial" "$kit.partial" 2>/dev/null | while read -r file; do
    sed -i "s|$kit.partial|$kit|g" "$file"
done
mv "$times" "$kit.partial/kit-times.txt"
mv "$kit.partial" "$kit"
rm -rf "$work"
echo "$kit"
