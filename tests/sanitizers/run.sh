#!/usr/bin/env bash
# Builds the archive, restore and window tests under one sanitizer in a build folder of its own and
# runs them there: thread (ThreadSanitizer) or address (AddressSanitizer with UBSan).
# Usage: tests/sanitizers/run.sh thread|address
set -euo pipefail
cd "$(dirname "$0")/../.."
kind=$1
here=$PWD/tests/sanitizers
build=build-$kind
# Qt is not instrumented: what it does on its own side of the threads is suppressed, see the files.
export TSAN_OPTIONS="suppressions=$here/thread.supp halt_on_error=1 second_deadlock_stack=1"
export ASAN_OPTIONS="detect_leaks=1 abort_on_error=0 strict_string_checks=1"
# No leak suppression: the three programs leave none, Qt and fontconfig included.
export UBSAN_OPTIONS="halt_on_error=1 print_stacktrace=1"
export QT_QPA_PLATFORM=offscreen

launcher=()
if [[ -n "${KESTROVA_CCACHE:-}" ]]; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
# Optimised a little, with line tables only: quick to build, and findings still name their lines.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O1 -g1" \
    -DKESTROVA_WERROR=ON -DKESTROVA_SANITIZE="$kind" "${launcher[@]}" >/dev/null
cmake --build "$build" -j2 --target archive_tests restore_tests app_tests

# Each program runs whole in one process (one process per test would start the sanitizer's
# runtime two hundred times), the three side by side. The archive past 4 GiB is left to the plain
# build: minutes of compression, and no thread of its own to watch.
programs=(archive/archive_tests archive/restore_tests app/app_tests)
pids=()
for program in "${programs[@]}"; do
    "$build/tests/$program" --gtest_filter='-*FilePastFourGibibytes*' \
        >"$build/${program#*/}.log" 2>&1 &
    pids+=($!)
done
failed=0
for i in "${!pids[@]}"; do
    log=$build/${programs[$i]#*/}.log
    # A finding ends the program with an error, or, for a leak, is only written at its exit.
    if ! wait "${pids[$i]}" || grep -q 'Sanitizer\|runtime error' "$log"; then
        echo "== ${programs[$i]} under $kind: see $log"
        tail -n 200 "$log"
        failed=1
    fi
done
if [[ $failed -ne 0 ]]; then
    echo "The tests under the $kind sanitizer failed" >&2
    exit 1
fi
echo "The archive, restore and window tests pass under the $kind sanitizer"
