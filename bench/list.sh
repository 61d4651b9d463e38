#!/usr/bin/env bash
# The list browser over ROWS goods, step by step in one process per round (first opening, a click on
# category 01, the keyword search "99 号", "全部 (&A)"), interleaved with the sqlite3 tool running the
# same selection on the same file; medians of RUNS rounds.
# Usage: bench/list.sh [ROWS] [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/lib.sh
rows=${1:-100000}
runs=${2:-5}
cmake --build build --target bench_list >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/app/Database" "$work/cwd"
db="$work/app/Database/Quotation.db"
build/bench/bench_list --make-db "$db" data/database/shipped-rows.json "$rows"
app=$(cd "$work/app" && pwd)
top=$(pwd)

steps=(open category search all)
# What each step reads: the table with its category tree, the category's rows, the keyword's rows,
# the whole table again.
queries=("select * from T_Goods; select * from Sort where Type = 'Goods' order by Code"
    "select * from T_Goods where Type like '01%'"
    "select * from T_Goods where Name like '%99 号%'"
    "select * from T_Goods")
declare -A ours tool
for _ in $(seq "$runs"); do
    (cd "$work/cwd" && "$top/build/bench/bench_list" "$app") >"$work/steps.txt"
    for s in "${steps[@]}"; do ours[$s]+="$(awk -v s="$s" '$1 == s {print $2}' "$work/steps.txt") "; done
    for i in "${!queries[@]}"; do tool[$i]+="$(ms sqlite3 "$db" "${queries[$i]}") "; done
done
# shellcheck disable=SC2086 # one word per run
figure() { median ${ours[$1]}; }
# shellcheck disable=SC2086
reference() { median ${tool[$1]}; }
header "list browser, $rows goods, median of $runs" "sqlite3"
row "first opening (made and shown)" "$(figure open)" "$(reference 0)"
row "click category 01 (and below)" "$(figure category)" "$(reference 1)"
row "keyword search (rereads)" "$(figure search)" "$(reference 2)"
row "全部 (&A) (rereads)" "$(figure all)" "$(reference 3)"
