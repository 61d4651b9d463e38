#!/usr/bin/env bash
# Copying a quotation of LINES ticked lines into a new contract with CopyBill (the copy alone, timed
# inside the process, and the whole process), interleaved with the sqlite3 tool storing the same header
# and lines (INSERT ... SELECT in one transaction), each on a fresh copy of the same file; medians of
# RUNS rounds.
# Usage: bench/copy.sh [LINES] [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/lib.sh
lines=${1:-2000}
runs=${2:-5}
cmake --build build --target bench_copy >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
db="$work/source.db"
build/bench/bench_copy --make-db "$db" data/database/shipped-rows.json "$lines"

source_code="BJ-2026-12-01-0001"
target="XG-2026-12-13-0001"
now="2026-12-13T10:00:00.000"
texts="GoodsName, GoodsModel, GoodsSpec, GoodsSafety, Units"
for i in $(seq -w 1 15); do texts+=", Text$i"; done
texts+=", Text21"
numbers="InPrice, Price, TNumber"
for i in $(seq -w 1 12); do numbers+=", Number$i"; done
coalesced=$(echo "$numbers" | sed -E 's/([A-Za-z0-9]+)/coalesce(\1, 0)/g')
heads="CoutName, CoutPrincipal, CoutTel, CoutFax, OurName, OurPrincipal, OurTel, OurFax, DeliverMode, \
DeliverPlace, PayMode, PayPlace, Coin, CoinSign, Tax, Cass, Operation, Quoter, Tmemo"
cat >"$work/copy.sql" <<SQL
BEGIN;
INSERT INTO T_Bill (BillCode, Identifier, ValidityDate, addDate, Estate, $heads)
  SELECT '$target', 'XG', '$now', '$now', '处理中', $heads FROM T_Bill WHERE BillCode = '$source_code';
INSERT INTO T_BillDetail (CorrelativeCode, BillCode, AddDate, ValidityDate, SendDate, $texts, $numbers)
  SELECT '$source_code', '$target', '$now', '$now', '$now', $texts, $coalesced
  FROM T_BillDetail WHERE BillCode = '$source_code' AND Copy = 1 ORDER BY ID;
COMMIT;
SQL

ours() {
    cp "$db" "$work/ours.db"
    local s out
    s=$(date +%s%N)
    out=$(build/bench/bench_copy "$work/ours.db") || { echo "failed: bench_copy" >&2; return 1; }
    echo $((($(date +%s%N) - s) / 1000000))
    echo "$out" >>"$work/inside.txt"
}
tool() {
    cp "$db" "$work/tool.db"
    ms sqlite3 "$work/tool.db" ".read $work/copy.sql"
}
: >"$work/inside.txt"
read -r a b < <(interleave "$runs" =ours =tool)
# shellcheck disable=SC2046 # one word per run
copy=$(median $(awk '$1 == "copy" {print $2}' "$work/inside.txt"))
for f in ours tool; do
    n=$(sqlite3 "$work/$f.db" "select count(*) from T_BillDetail where BillCode like 'XG-2026-12-13-%'")
    [[ $n == "$lines" ]] || { echo "$f.db holds $n copied lines, not $lines" >&2; exit 1; }
done
header "copy a document of $lines ticked lines, median of $runs" "sqlite3"
row "CopyBill alone (inside the process)" "$copy" "$b"
row "CopyBill, whole process" "$a" "$b"
