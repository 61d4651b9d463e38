#!/usr/bin/env bash
# The supplier-quotation comparison of an inquiry of 500 lines against 10 supplier quotations, among
# 10,000 other documents of 200,000 lines: the comparison read (LoadQuoteComparison) and read and
# shown (the window's first paint, offscreen), on the embedded file and, with the QUOTATION_TEST_PG*
# variables set, on the server. Medians of RUNS rounds in one process, against the target of 500 ms.
# Usage: bench/compare.sh [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/lib.sh
runs=${1:-9}
target=500
cmake --build build --target bench_compare >/dev/null
work=$(mktemp -d)
name="bench_compare_$$"
cleanup() {
    rm -rf "$work"
    if [[ -n ${QUOTATION_TEST_PGHOST:-} ]]; then psql -q -d postgres -c "drop database if exists $name" >/dev/null 2>&1 || true; fi
}
trap cleanup EXIT
export QT_QPA_PLATFORM=offscreen

report() {
    local engine=$1 out=$2
    # shellcheck disable=SC2046 # one word per round
    row "$engine: comparison read" "$(median $(awk '$1 == "load" {print $2}' "$out"))" "$target"
    # shellcheck disable=SC2046
    row "$engine: comparison read and shown" "$(median $(awk '$1 == "show" {print $2}' "$out"))" "$target"
}

header "compare 500 lines x 10 quotations, median of $runs" "target"
build/bench/bench_compare --make-db "$work/compare.db" data/database/shipped-rows.json
build/bench/bench_compare "$work/compare.db" "$runs" >"$work/sqlite.txt" 2>"$work/log.txt"
report sqlite "$work/sqlite.txt"

if [[ -n ${QUOTATION_TEST_PGHOST:-} ]]; then
    export PGHOST=$QUOTATION_TEST_PGHOST PGPORT=${QUOTATION_TEST_PGPORT:-5432} PGUSER=$QUOTATION_TEST_PGUSER
    export PGPASSWORD=$QUOTATION_TEST_PGPASSWORD
    psql -q -d postgres -c "create database $name" >/dev/null
    build/bench/bench_compare --make-db "pg:$name" data/database/shipped-rows.json
    psql -q -d "$name" -c "analyze" >/dev/null
    build/bench/bench_compare "pg:$name" "$runs" >"$work/pg.txt" 2>>"$work/log.txt"
    report postgres "$work/pg.txt"
fi
