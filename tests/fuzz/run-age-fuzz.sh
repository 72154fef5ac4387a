#!/usr/bin/env bash
# Runs the age fuzzer for a bounded time on seeds made now by our encryptor and by the age tool,
# all encrypted to the identity the fuzzer holds, and fails on any finding.
# Usage: run-age-fuzz.sh SEED_TOOL FUZZER WORK_FOLDER SECONDS
set -euo pipefail
seed_tool=$1 fuzzer=$2 work=$3 seconds=$4
here=$(cd "$(dirname "$0")" && pwd)
dictionary=$here/age.dict
source "$here/fuzz-run.sh"
recipient=age1xmwwc06ly3ee5rytxm9mflaz2u56jjj36s0mypdrwsvlul66mv4q47ryef

rm -rf "$work"
mkdir -p "$work/seeds" "$work/corpus"
"$seed_tool" "$work/seeds"
for size in 0 1 300 65536 65576; do
    head -c "$size" /dev/urandom >"$work/plain"
    age -r "$recipient" -o "$work/seeds/age-$size.age" "$work/plain"
done
rm -f "$work/plain"

# Inputs up to two chunks long, so that the rules of the final chunk are reached.
run_fuzzer "$fuzzer" "$work" "$seconds" 140000 "$dictionary"
grep -E '^Done [0-9]+ runs' "$work/fuzz.log"
