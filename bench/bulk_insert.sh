#!/usr/bin/env bash
# Appending ROWS goods rows in one unit of work with BulkInsert (whole process timed) against the
# sqlite3 tool running the same rows as INSERT statements in one transaction, each into a fresh copy
# of an empty database, interleaved; medians of RUNS rounds.
# Usage: bench/bulk_insert.sh [ROWS] [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/lib.sh
rows=${1:-100000}
runs=${2:-5}
cmake --build build --target bench_bulk_insert >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
build/bench/bench_bulk_insert --make-db "$work/empty.db"
build/bench/bench_bulk_insert --sql "$work/goods.sql" "$rows"

ours() {
    cp "$work/empty.db" "$work/ours.db"
    ms build/bench/bench_bulk_insert "$work/ours.db" "$rows"
}
tool() {
    cp "$work/empty.db" "$work/tool.db"
    ms sqlite3 "$work/tool.db" ".read $work/goods.sql"
}
read -r a b < <(interleave "$runs" =ours =tool)
for f in ours tool; do
    n=$(sqlite3 "$work/$f.db" "select count(*) from T_Goods where RowVersion = 1")
    [[ $n == "$rows" ]] || { echo "$f.db holds $n rows, not $rows" >&2; exit 1; }
done
header "append $rows goods, median of $runs" "sqlite3"
row "BulkInsert, whole process" "$a" "$b"
