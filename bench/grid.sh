#!/usr/bin/env bash
# The goods grid over ROWS goods, step by step (Google Benchmark, in one process per round), interleaved
# with the sqlite3 tool running the matching query on the same file; medians of RUNS rounds.
# Usage: bench/grid.sh [ROWS] [RUNS]   (the two export steps only below 1,000,000 rows)
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/lib.sh
rows=${1:-100000}
big=$((rows >= 1000000))
runs=${2:-$((big ? 3 : 5))}
cmake --build build --target bench_grid >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
db="$work/Quotation.db"
build/bench/bench_grid --make-db "$db" data/database/shipped-rows.json "$rows"

steps=(BM_LayoutAndShow BM_SortByName BM_FilterRowValue BM_KeywordSearch BM_Snapshot BM_ExportXlsx)
queries=("select * from T_Goods" "select * from T_Goods order by Name" "select * from T_Goods where Type = '03'"
    "select * from T_Goods where Name like '%99 号%'")
flags=(--benchmark_min_time=$((big ? 0 : 1)))
((big)) && flags+=(--benchmark_filter='BM_(LayoutAndShow|SortByName|FilterRowValue|KeywordSearch)$')
declare -A ours tool
for _ in $(seq "$runs"); do
    build/bench/bench_grid "$db" "${flags[@]}" >"$work/bench.txt"
    for s in "${steps[@]}"; do ours[$s]+="$(bench_ms "$s" "$work/bench.txt") "; done
    for i in "${!queries[@]}"; do tool[$i]+="$(ms sqlite3 "$db" "${queries[$i]}") "; done
done
# shellcheck disable=SC2086 # one word per run
figure() { median ${ours[$1]}; }
# shellcheck disable=SC2086
reference() { median ${tool[$1]}; }
header "goods grid, $rows rows, median of $runs" "sqlite3"
row "layout, load and show" "$(figure BM_LayoutAndShow)" "$(reference 0)"
row "sort by Name" "$(figure BM_SortByName)" "$(reference 1)"
row "filter-row value Type=03" "$(figure BM_FilterRowValue)" "$(reference 2)"
row "keyword search (rereads)" "$(figure BM_KeywordSearch)" "$(reference 3)"
if ((!big)); then
    row "export: rows read from grid" "$(figure BM_Snapshot)" "-"
    row "export .xlsx (worker thread)" "$(figure BM_ExportXlsx)" "-"
fi
