#!/usr/bin/env bash
# The goods picker over ROWS goods, step by step in one process per round (made, opened over a
# document's line, KEYWORD typed into "货物名称：" key by key, "选择(&S)" on ten different rows,
# "退出(&Q)"), beside the sqlite3 tool running the same selection on the same file; medians of RUNS
# rounds.
# Usage: bench/picker.sh [ROWS] [RUNS] [KEYWORD]
set -euo pipefail
export LC_ALL=C.UTF-8 # the keyword is cut into its characters, not its bytes
cd "$(dirname "$0")/.."
. bench/lib.sh
rows=${1:-100000}
runs=${2:-5}
keyword=${3:-99 号}
cmake --build build --target bench_picker >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/app/Database" "$work/cwd"
db="$work/app/Database/Quotation.db"
build/bench/bench_picker --make-db "$db" data/database/shipped-rows.json "$rows"
app=$(cd "$work/app" && pwd)
top=$(pwd)

keys=${#keyword}
steps=(made open)
for n in $(seq "$keys"); do steps+=("type$n"); done
for n in $(seq 10); do steps+=("pick$n"); done
steps+=(close)
declare -A ours tool
picked=""
for _ in $(seq "$runs"); do
    # Each round starts from the same file: the lines a round adds are not carried into the next.
    cp "$db" "$work/round.db"
    (cd "$work/cwd" && "$top/build/bench/bench_picker" "$app" "$keyword") >"$work/steps.txt"
    cp "$work/round.db" "$db"
    for s in "${steps[@]}"; do ours[$s]+="$(awk -v s="$s" '$1 == s {print $2}' "$work/steps.txt") "; done
    picked=$(awk '$1 == "picked" {print $2}' "$work/steps.txt")
    # What each step reads: the goods with the category tree; the goods whose name holds what is
    # typed so far; the goods not yet picked.
    tool[open]+="$(ms sqlite3 "$db" "select * from T_Goods; select * from Sort where Type = 'Goods' order by Code") "
    for n in $(seq "$keys"); do
        typed=${keyword:0:n}
        tool[type$n]+="$(ms sqlite3 "$db" "select * from T_Goods where Name like '%$typed%'") "
    done
    tool[pick]+="$(ms sqlite3 "$db" "select * from T_Goods where Code not in ('${picked//,/\',\'}')") "
done
# shellcheck disable=SC2086 # one word per run
figure() { median ${ours[$1]}; }
# shellcheck disable=SC2086
reference() { median ${tool[$1]}; }
header "goods picker, $rows goods, median of $runs" "sqlite3"
row "made (at start-up, tree loaded)" "$(figure made)" "$(reference open)"
row "opened over the line and shown" "$(figure open)" "$(reference open)"
for n in $(seq "$keys"); do
    typed=${keyword:0:n}
    row "货物名称： \"$typed\" typed" "$(figure "type$n")" "$(reference "type$n")"
done
for n in $(seq 10); do row "选择(&S) $n" "$(figure "pick$n")" "$(reference pick)"; done
row "退出(&Q) (line saved, lines reread)" "$(figure close)" "$(reference pick)"
