#!/usr/bin/env bash
# Cross-builds the three programs and every test program for 64-bit Windows into build-windows/,
# against the kit of scripts/windows-kit.sh (built first when missing), and packages
# build-windows/Kestrova-windows-x64.zip for a practice (scripts/windows/package.sh).
#
#   scripts/windows-build.sh [--jobs N]
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
cd "$repo"
source scripts/ensure-packages.sh
kestrova_ensure_packages "${KESTROVA_WINDOWS_PACKAGES[@]}"

jobs=4
while [ $# -gt 0 ]; do
    case $1 in
    --jobs) jobs=$2; shift 2 ;;
    *) echo "usage: $0 [--jobs N]" >&2; exit 2 ;;
    esac
done

kit=$(scripts/windows-kit.sh | tail -n 1)
build=build-windows
# The test programs list their tests when CTest runs them, not at build time under Wine; OpenSSL
# is the kit's static libcrypto (with the system libraries it needs); the
# sources' and the kit's folders are left out of what the compiler writes into the programs.
cmake -S . -B "$build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/windows-toolchain.cmake" \
    -DKESTROVA_WINDOWS_KIT="$kit" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTROVA_WERROR=ON \
    -DCMAKE_CROSSCOMPILING_EMULATOR=/usr/bin/wine \
    -DCMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE=PRE_TEST -DOPENSSL_USE_STATIC_LIBS=TRUE \
    -DCMAKE_CXX_FLAGS="-ffile-prefix-map=$repo/= -ffile-prefix-map=$kit/=" >/dev/null
cmake --build "$build" -j"$jobs"
scripts/windows/package.sh "$build" "$kit"
