#!/usr/bin/env bash
# The detail query and its summary on 50,000 documents with 1,000,000 lines: "year" (customer inquiries
# valid in 2021 whose goods name contains "货物 3") and "all" (every line). Ours: the query read into
# the table object, timed until a grid set up as the screen's has painted its first rows, then the
# summary over the loaded rows (inside the process; the whole process timed too). The references: the
# sqlite3 tool running the same statement, and the same statement grouped as the summary groups, on
# the same file; medians of RUNS rounds, interleaved. Peak memory of one whole run of each case.
# With the QUOTATION_TEST_PG* variables set the same runs on the server against psql -At (skipped
# with SKIP_PG=1; ONLY_PG=1 skips the embedded file).
# Usage: bench/query.sh [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/lib.sh
runs=${1:-3}
cmake --build build --target bench_query >/dev/null
work=$(mktemp -d)
name=bench_query_$$
cleanup() {
    if [[ -n ${PGPASSWORD:-} ]]; then psql -q -d postgres -c "drop database if exists $name" >/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT
db="$work/Quotation.db"
export QT_QPA_PLATFORM=offscreen

run_case() { # TARGET CASE TOOL...
    local target=$1 which=$2
    shift 2
    build/bench/bench_query --sql "$target" "$which" >"$work/sql.txt"
    sed -n '1p' "$work/sql.txt" >"$work/query.sql"
    sed -n '3p' "$work/sql.txt" >"$work/group.sql"
    : >"$work/inside.txt"
    ours() {
        local s out
        s=$(date +%s%N)
        out=$(build/bench/bench_query "$target" "$which") || { echo "failed: bench_query" >&2; return 1; }
        echo $((($(date +%s%N) - s) / 1000000))
        echo "$out" >>"$work/inside.txt"
    }
    local a b c
    tool=("$@") # read by tq and tg
    read -r a b c < <(interleave "$runs" =ours tq tg)
    # shellcheck disable=SC2046 # one word per run
    local query shown summary rows
    query=$(median $(awk '$1 == "query" {print $2}' "$work/inside.txt"))
    shown=$(median $(awk '$1 == "shown" {print $2}' "$work/inside.txt"))
    summary=$(median $(awk '$1 == "summary" {print $2}' "$work/inside.txt"))
    rows=$(awk '$1 == "query" {print $3; exit}' "$work/inside.txt")
    header "$which: $rows lines, median of $runs" "${tool[0]}"
    row "query read into the store" "$query" "$b"
    row "grid shows its first rows (from the click)" "$shown" "$b"
    row "query + summary (inside the process)" "$((shown + summary))" "$c"
    row "whole process (start, query, grid, summary)" "$a" "$c"
    echo "summary alone over the loaded rows: $summary ms"
    echo "peak memory of one run: $(peak_mib build/bench/bench_query "$target" "$which") MiB"
}
tq() { "${tool[@]}" <"$work/query.sql"; }
tg() { "${tool[@]}" <"$work/group.sql"; }

if [[ -z ${ONLY_PG:-} ]]; then
    build/bench/bench_query --make-db "$db" data/database/shipped-rows.json
    for which in year all; do
        run_case "$db" "$which" sqlite3 "$db"
    done
fi

if [[ -n ${QUOTATION_TEST_PGHOST:-} && -z ${SKIP_PG:-} ]]; then
    export PGHOST=$QUOTATION_TEST_PGHOST PGPORT=${QUOTATION_TEST_PGPORT:-5432} PGUSER=$QUOTATION_TEST_PGUSER
    export PGPASSWORD=$QUOTATION_TEST_PGPASSWORD
    psql -q -d postgres -c "create database $name" >/dev/null
    build/bench/bench_query --make-db "pg:$name" data/database/shipped-rows.json
    psql -q -d "$name" -c "analyze" >/dev/null
    for which in year all; do
        run_case "pg:$name" "$which" psql -At -v ON_ERROR_STOP=1 -d "$name"
    done
fi
