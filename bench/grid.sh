#!/usr/bin/env bash
# The goods grid over 100,000 rows, step by step, beside the sqlite3 tool running the matching query
# on the same file.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --build build --target bench_grid >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
db="$work/Quotation.db"
build/bench/bench_grid --make-db "$db" data/database/shipped-rows.json

build/bench/bench_grid "$db" --benchmark_format=console | tee "$work/bench.txt"
ms() { awk -v name="$1" 'index($1, name "/") == 1 || $1 == name {print $2}' "$work/bench.txt"; }

# Milliseconds of one sqlite3 run of a query, over ten runs.
tool() {
    local runs=10 start
    start=$(date +%s%N)
    for _ in $(seq $runs); do sqlite3 "$db" "$1" >/dev/null; done
    echo $(( ($(date +%s%N) - start) / runs / 1000000 ))
}
load=$(tool "select * from T_Goods")
sort=$(tool "select * from T_Goods order by Name")
filter=$(tool "select * from T_Goods where Type = '03'")
like=$(tool "select * from T_Goods where Name like '%99 号%'")

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "n/a" }'; }
printf '%-30s %10s %14s %8s\n' step "grid (ms)" "sqlite3 (ms)" ratio
printf '%-30s %10s %14s %8s\n' "layout, load and show" "$(ms BM_LayoutAndShow)" "$load" "$(ratio "$(ms BM_LayoutAndShow)" "$load")"
printf '%-30s %10s %14s %8s\n' "sort by Name" "$(ms BM_SortByName)" "$sort" "$(ratio "$(ms BM_SortByName)" "$sort")"
printf '%-30s %10s %14s %8s\n' "filter-row value Type=03" "$(ms BM_FilterRowValue)" "$filter" "$(ratio "$(ms BM_FilterRowValue)" "$filter")"
printf '%-30s %10s %14s %8s\n' "keyword search (rereads)" "$(ms BM_KeywordSearch)" "$like" "$(ratio "$(ms BM_KeywordSearch)" "$like")"
printf '%-30s %10s %14s %8s\n' "export: rows read from grid" "$(ms BM_Snapshot)" "-" "-"
printf '%-30s %10s %14s %8s\n' "export .xlsx (worker thread)" "$(ms BM_ExportXlsx)" "-" "-"
