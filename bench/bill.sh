#!/usr/bin/env bash
# A quotation of LINES lines in the document editor, step by step in one process per round (the editor
# shown on the document, "编辑&E", "增行&U", a price typed with its amount and footer sums following,
# "保存&S"), beside the sqlite3 tool reading the same lines from the same file; medians of RUNS rounds.
# Usage: bench/bill.sh [LINES] [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/lib.sh
lines=${1:-2000}
runs=${2:-7}
cmake --build build --target bench_bill dvCalc >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/app/Database" "$work/cwd"
db="$work/app/Database/Quotation.db"
build/bench/bench_bill --make-db "$db" data/database/shipped-rows.json "$lines"
# The line amounts come from the module beside the program, as in the installed folder.
cp build/app/libdvCalc.so "$work/app/"
app=$(cd "$work/app" && pwd)
top=$(pwd)

steps=(open edit addline price save)
declare -A ours
reference=""
for _ in $(seq "$runs"); do
    # Each round starts from the same file: the saved line of a round is not carried into the next.
    cp "$db" "$work/round.db"
    (cd "$work/cwd" && "$top/build/bench/bench_bill" "$app") >"$work/steps.txt"
    cp "$work/round.db" "$db"
    for s in "${steps[@]}"; do ours[$s]+="$(awk -v s="$s" '$1 == s {print $2}' "$work/steps.txt") "; done
    reference+="$(ms sqlite3 "$db" "select * from T_BillDetail where BillCode = 'BJ-2026-12-01-0001'") "
done
# shellcheck disable=SC2086 # one word per run
figure() { median ${ours[$1]}; }
# shellcheck disable=SC2086
ref=$(median $reference)
header "document editor, $lines lines, median of $runs" "sqlite3 reads the lines"
row "editor shown on the document" "$(figure open)" "$ref"
row "编辑&E" "$(figure edit)" "$ref"
row "增行&U (line stored)" "$(figure addline)" "$ref"
row "price typed (amount, footer sums)" "$(figure price)" "$ref"
row "保存&S" "$(figure save)" "$ref"
