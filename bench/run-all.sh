#!/usr/bin/env bash
# Prints the figures of every benchmark on two processors and on all those this shell may use:
# backup and restore of the practice-like tree and of 50,000 small files against zip, unzip and
# md5sum, the online round trip against curl, clear and encrypted, and the peak memory of each.
# Figures only; run it on an otherwise idle machine.
# Usage: bench/run-all.sh [build folder] [work folder] [size in MB]
set -euo pipefail
build=$(realpath "${1:-build}")
work=${2:-${TMPDIR:-/tmp}/kestrova-bench}
megabytes=${3:-340}
mkdir -p "$work"

# The processors this shell may use, as taskset lists them.
processors=()
for range in $(taskset -pc $$ | sed 's/.*: //' | tr ',' ' '); do
    if [[ $range == *-* ]]; then
        processors+=($(seq "${range%-*}" "${range#*-}"))
    else
        processors+=("$range")
    fi
done
two="${processors[0]},${processors[1]:-${processors[0]}}"
all=$(IFS=,; echo "${processors[*]}")

for set in "$two" "$all"; do
    count=$(( $(tr -cd , <<<"$set" | wc -c) + 1 ))
    echo "=== on $count processors ($set)"
    for tree in "" --small-files; do
        echo "--- backup ${tree:-of the practice-like tree}"
        taskset -c "$set" "$build/bench/kestrova-backup-bench" "$work/backup" "$megabytes" $tree
        echo "--- restore ${tree:-of the practice-like tree}"
        taskset -c "$set" "$build/bench/kestrova-restore-bench" "$work/restore" "$megabytes" $tree
    done
    echo "--- online round trip"
    taskset -c "$set" "$build/bench/kestrova-online-bench" "$work/online" 300
done
rm -rf "$work"
