#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the whole test suite: on Linux, then the
# Windows build under Wine.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/ensure-packages.sh
kestrova_ensure_packages
kestrova_ensure_locales

# The age.exe of the Windows package, which the recovery sheet's test runs under Wine.
windows_age=$(scripts/windows-age.sh | tail -n 1)

export QT_QPA_PLATFORM=offscreen
build=build
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTROVA_WERROR=ON \
    -DKESTROVA_WINDOWS_AGE_DIR="$windows_age" >/dev/null
cmake --build "$build" -j2
ctest --test-dir "$build" -j2 --output-on-failure --timeout 600
# The archive, restore and window tests again, under ThreadSanitizer and under AddressSanitizer
# with UBSan, each in a build of its own.
tests/sanitizers/run.sh thread
tests/sanitizers/run.sh address

# The Windows stage: the MinGW-w64 kit from its cache (built when missing), the programs, the test
# programs and the package cross-built, every test program under Wine, and the package used as a
# practice would. The smoke run goes ahead when a test failed, and the stage fails after it.
scripts/windows-kit.sh --jobs 2 >/dev/null
scripts/windows-build.sh --jobs 2
windows_tests=0
scripts/windows-test.sh --jobs 2 || windows_tests=$?
scripts/windows-smoke.sh
if [ "$windows_tests" -ne 0 ]; then
    echo "test.sh: tests failed under Wine; see build-windows/wine-test/results/" >&2
    exit 1
fi
