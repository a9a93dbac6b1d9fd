#!/bin/sh
# Runs libFuzzer targets one after the other and fails when any of them finds a crash, a leak or
# a timeout. Used by tools/test.sh (short runs, throw-away corpus) and tools/fuzz.sh (long runs,
# corpus kept between runs).
#
#   run_fuzzers.sh SECONDS LOG_DIR CORPUS_DIR|- FUZZER...
#
# Each FUZZER (a program named fuzz-<name>) runs for SECONDS with its whole output in
# LOG_DIR/<name>.log; what it finds is written as LOG_DIR/<name>-crash-<hash> (or -leak-,
# -timeout-, -oom-). Its corpus is CORPUS_DIR/<name>, which grows from run to run, or a temporary
# folder when CORPUS_DIR is "-"; the seeds in tests/fuzz/corpus/<name> are always read too.
# For a failing target the script prints the input that made it fail and the end of its log,
# goes on with the others and exits with status 1 at the end.
set -u
if [ $# -lt 4 ]; then
    echo "usage: $0 SECONDS LOG_DIR CORPUS_DIR|- FUZZER..." >&2
    exit 2
fi
seconds=$1
logs=$2
corpus_root=$3
shift 3
seeds_root=$(cd "$(dirname "$0")/.." && pwd)/tests/fuzz/corpus
mkdir -p "$logs" || exit 2

failed=""
for fuzzer in "$@"; do
    name=$(basename "$fuzzer" | sed 's/^fuzz-//')
    log=$logs/$name.log
    if [ "$corpus_root" = "-" ]; then
        work=$(mktemp -d) || exit 2
    else
        work=$corpus_root/$name
        mkdir -p "$work" || exit 2
    fi
    seeds=$seeds_root/$name
    [ -d "$seeds" ] || seeds=""
    echo "fuzzing $name for ${seconds}s (log: $log)"
    # A slow input counts as a hang after 25 s; -error_exitcode makes every finding a status.
    "$fuzzer" -max_total_time="$seconds" -timeout=25 -error_exitcode=77 -print_final_stats=0 \
        -artifact_prefix="$logs/$name-" "$work" $seeds >"$log" 2>&1
    status=$?
    [ "$corpus_root" = "-" ] && rm -rf "$work"
    if [ "$status" -ne 0 ]; then
        failed="$failed $name"
        echo "FAILED: fuzz target $name ended with status $status"
        # libFuzzer names the input it saved in a line "... Test unit written to <path>".
        inputs=$(sed -n 's/.*Test unit written to \(.*\)$/\1/p' "$log")
        if [ -n "$inputs" ]; then
            echo "$inputs" | sed 's/^/  failing input: /'
        else
            echo "  no failing input was saved"
        fi
        echo "  last lines of $log:"
        tail -n 30 "$log" | sed 's/^/    /'
    else
        grep '^Done [0-9]* runs' "$log" | tail -n 1 | sed 's/^/  /'
    fi
done

if [ -n "$failed" ]; then
    echo "fuzzing failed:$failed"
    exit 1
fi
exit 0
