# Sourced by the run-*-fuzz.sh scripts: runs a fuzzer for a bounded time on its corpus and seeds,
# shows the end of its log, and fails on any finding.
# Usage: run_fuzzer FUZZER WORK_FOLDER SECONDS MAX_LEN DICTIONARY
run_fuzzer() {
    local fuzzer=$1 work=$2 seconds=$3 max_len=$4 dictionary=$5 status=0
    "$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=1024 -max_len="$max_len" \
        -dict="$dictionary" -print_final_stats=1 -artifact_prefix="$work/" "$work/corpus" \
        "$work/seeds" >"$work/fuzz.log" 2>&1 || status=$?
    tail -n 25 "$work/fuzz.log"
    if [ "$status" -ne 0 ]; then
        echo "the fuzzer stopped with status $status" >&2
        return 1
    fi
}
