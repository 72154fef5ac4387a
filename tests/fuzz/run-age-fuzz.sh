#!/usr/bin/env bash
# Runs the age fuzzer for a bounded time on seeds made now by our encryptor and by the age tool,
# all encrypted to the identity the fuzzer holds, and fails on any finding.
# Usage: run-age-fuzz.sh SEED_TOOL FUZZER WORK_FOLDER SECONDS
set -euo pipefail
seed_tool=$1 fuzzer=$2 work=$3 seconds=$4
dictionary=$(cd "$(dirname "$0")" && pwd)/age.dict
recipient=age1xmwwc06ly3ee5rytxm9mflaz2u56jjj36s0mypdrwsvlul66mv4q47ryef

rm -rf "$work"
mkdir -p "$work/seeds" "$work/corpus"
"$seed_tool" "$work/seeds"
for size in 0 1 300 65536 65576; do
    head -c "$size" /dev/urandom >"$work/plain"
    age -r "$recipient" -o "$work/seeds/age-$size.age" "$work/plain"
done
rm -f "$work/plain"

status=0
# Large enough for a file of two chunks, so that the final-chunk rules are reached.
"$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=1024 -max_len=140000 \
    -dict="$dictionary" -print_final_stats=1 -artifact_prefix="$work/" "$work/corpus" "$work/seeds" \
    >"$work/fuzz.log" 2>&1 || status=$?
tail -n 25 "$work/fuzz.log"
if [ "$status" -ne 0 ]; then
    echo "the fuzzer stopped with status $status" >&2
    exit 1
fi
grep -E '^Done [0-9]+ runs' "$work/fuzz.log"
