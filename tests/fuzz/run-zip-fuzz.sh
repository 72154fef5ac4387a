#!/usr/bin/env bash
# Runs the ZIP fuzzer for a bounded time on a small seed corpus made now, and fails on any finding
# or on anything written outside the fuzzer's folder.
# Usage: run-zip-fuzz.sh SEED_TOOL FUZZER WORK_FOLDER SECONDS
set -euo pipefail
seed_tool=$1 fuzzer=$2 work=$3 seconds=$4
here=$(cd "$(dirname "$0")" && pwd)
dictionary=$here/zip.dict
source "$here/fuzz-run.sh"

rm -rf "$work"
mkdir -p "$work/seeds" "$work/corpus"
# The extraction's files go to memory when the system offers it: file creation on disk would
# make each run many times slower.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
    run=$(mktemp -d /dev/shm/kestrova-zip-fuzz.XXXXXX)
else
    run=$(mktemp -d "$work/run.XXXXXX")
fi
trap 'rm -rf "$run"' EXIT
"$seed_tool" "$work/seeds"
# Other writers' forms: stored entries, data descriptors, folder entries, comments.
python3 - "$work/seeds" <<'PY'
import sys, zipfile
class Unseekable:
    def __init__(self, f): self.f = f
    def write(self, b): return self.f.write(b)
    def flush(self): self.f.flush()
with open(sys.argv[1] + '/streamed.zip', 'wb') as raw:
    with zipfile.ZipFile(Unseekable(raw), 'w', zipfile.ZIP_STORED) as z:
        z.writestr('Logs/', b'')
        z.writestr('Logs/a.log', b'line\n' * 10)
        z.writestr(zipfile.ZipInfo('Transfert/b.dat'), b'\x00\x01' * 40, zipfile.ZIP_DEFLATED)
        z.comment = b'comment'
PY

cd "$run"
run_fuzzer "$fuzzer" "$work" "$seconds" 8192 "$dictionary"
# The sandbox is gone after a clean end: anything left in the run folder escaped it.
if [ -n "$(ls -A "$run")" ]; then
    echo "written outside the fuzzer's folder:" >&2
    ls -lA "$run" >&2
    exit 1
fi
grep -E '^Done [0-9]+ runs' "$work/fuzz.log"
