#!/usr/bin/env bash
# Runs every test program of build-windows/ (scripts/windows-build.sh) under Wine and ends with one
# line "N passed, N failed, N skipped"; exits non-zero when one failed.
#
#   scripts/windows-test.sh [--jobs N] [--only NAME]... [-- GTEST_ARGUMENTS...]
#
# The tests run in a 64-bit Wine prefix of their own, made fresh (build-windows/wine-test/prefix),
# with the offscreen Qt platform and Tahoma. The Linux side runs what the tests need of it: the test
# host (tests/service/test_host.py) starts the storage-service emulator and the independent readers
# (unzip, Python's zipfile, age, openssl) on their behalf; see README, "Building on Windows".
# Each program's report, output and exit code stay in build-windows/wine-test/results/.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
build=$repo/build-windows
jobs=4
only=()
while [ $# -gt 0 ]; do
    case $1 in
    --jobs) jobs=$2; shift 2 ;;
    --only) only+=("$2"); shift 2 ;;
    --) shift; break ;;
    *) echo "usage: $0 [--jobs N] [--only NAME]... [-- GTEST_ARGUMENTS...]" >&2; exit 2 ;;
    esac
done
gtest_arguments=("$@")
[ -f "$build/test-programs.txt" ] || { echo "windows-test: run scripts/windows-build.sh first" >&2; exit 1; }
kit=$(sed -n 's/^KESTROVA_WINDOWS_KIT:[A-Z]*=//p' "$build/CMakeCache.txt")

# A Unix path as Wine's Z: drive shows it.
windows_path() { printf 'Z:%s' "${1//\//\\}"; }

work=$build/wine-test
rm -rf "$work"
mkdir -p "$work/results" "$work/run"
# The user's locale is French, as a practice's Windows is: the platform layer reads its date, time
# and number formats from there (GetDateFormatEx), not from the C library's locale.
export LANG=fr_FR.UTF-8 LC_ALL=fr_FR.UTF-8
export WINEPREFIX=$work/prefix WINEARCH=win64 WINEDEBUG=-all
# No Mono or Gecko: the tests need neither, and their installers would ask.
export WINEDLLOVERRIDES="mscoree=;mshtml="
wineboot -i >/dev/null 2>&1
# Wine's own Tahoma is not offered to programs; Windows has it in its Fonts folder.
cp /usr/share/wine/fonts/tahoma.ttf /usr/share/wine/fonts/tahomabd.ttf "$WINEPREFIX/drive_c/windows/Fonts/"
# Wine keeps every QT_ variable from a program's environment: they go into the user's environment
# in the registry instead, which Windows programs see.
wine reg add 'HKCU\Environment' /v QT_QPA_PLATFORM /d offscreen /f >/dev/null 2>&1
wine reg add 'HKCU\Environment' /v QT_QPA_FONTDIR /d 'C:\windows\Fonts' /f >/dev/null 2>&1

# The test authority: the emulator serves its certificate, and the prefix's root store trusts it,
# so the programs' own path (Schannel with the system's store) is the one tested.
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 7 \
    -subj "/CN=Kestrova test authority" -addext subjectAltName=IP:127.0.0.1 \
    -addext basicConstraints=critical,CA:TRUE \
    -keyout "$work/authority.key" -out "$work/authority.pem" 2>/dev/null
thumbprint=$(python3 "$repo/scripts/windows/root-certificate.py" "$work/authority.pem" "$work/authority.reg")
wine reg import "$(windows_path "$work/authority.reg")" >/dev/null 2>&1
wineserver -w

# The DLLs of the kit and of MinGW's runtime, found through the search path.
gcc_runtime=$(ls -d /usr/lib/gcc/x86_64-w64-mingw32/*-posix | tail -n 1)
export WINEPATH="$(windows_path "$kit/bin");$(windows_path "$gcc_runtime");$(windows_path /usr/x86_64-w64-mingw32/lib)"

# The test host lives as long as this script holds its standard input open.
export KESTROVA_TEST_HOST_KEY=$(openssl rand -hex 24)
coproc HOST { exec python3 "$repo/tests/service/test_host.py" --prefix "$WINEPREFIX" \
    --certificate "$work/authority.pem" --key "$work/authority.key"; }
read -r hello <&"${HOST[0]}"
port=$(python3 -c 'import json, sys; print(json.loads(sys.argv[1])["port"])' "$hello")
export KESTROVA_TEST_HOST=http://127.0.0.1:$port
export KESTROVA_TEST_AUTHORITY=$(windows_path "$work/authority.pem")
stop_host() { exec {HOST[1]}>&- 2>/dev/null || true; wait "$HOST_PID" 2>/dev/null || true; }
trap stop_host EXIT

run_program() {
    local program=$1 name
    name=$(basename "$program" .exe)
    local started=$SECONDS
    set +e
    (cd "$work/run" && timeout 1800 wine "$program" \
        "--gtest_output=xml:$(windows_path "$work/results/$name.xml")" "${gtest_arguments[@]}" \
        </dev/null >"$work/results/$name.log" 2>&1)
    echo $? >"$work/results/$name.exit"
    set -e
    echo "windows-test: $name ended ($(cat "$work/results/$name.exit")) after $((SECONDS - started)) s" >&2
}

# Up to --jobs programs at a time, the longest first: the window tests take longest.
running() {
    local pid alive=()
    for pid in "${pids[@]}"; do kill -0 "$pid" 2>/dev/null && alive+=("$pid"); done
    pids=("${alive[@]}")
    echo ${#pids[@]}
}
pids=()
started=$SECONDS
while read -r program; do
    [ -n "$program" ] || continue
    if [ ${#only[@]} -gt 0 ]; then
        name=$(basename "$program" .exe)
        [[ " ${only[*]} " == *" $name "* ]] || continue
    fi
    while [ "$(running)" -ge "$jobs" ]; do sleep 1; done
    run_program "$program" &
    pids+=($!)
done < <(grep -E 'app_tests|online_tests' "$build/test-programs.txt"; grep -vE 'app_tests|online_tests' "$build/test-programs.txt")
for pid in "${pids[@]}"; do wait "$pid" || true; done
echo "windows-test: every program ran in $((SECONDS - started)) s" >&2

# The authority must still be in the root store after the runs' wineserver starts.
wine reg query "HKLM\\Software\\Microsoft\\SystemCertificates\\Root\\Certificates\\$thumbprint" >/dev/null 2>&1 ||
    echo "windows-test: the test authority is gone from the prefix's root store" >&2
python3 "$repo/scripts/windows/test-summary.py" "$work/results"
