#!/usr/bin/env bash
# Opening T_Goods with 100,000 rows: the table object against the sqlite3 tool on the same file,
# and the table object's peak memory.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --build build --target bench_open_goods >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
db="$work/Quotation.db"
build/bench/bench_open_goods --make-db "$db"

build/bench/bench_open_goods "$db" --benchmark_format=console | tee "$work/bench.txt"
ours=$(awk '/^BM_OpenGoods/ {print $2}' "$work/bench.txt")

runs=10
start=$(date +%s%N)
for _ in $(seq $runs); do sqlite3 "$db" "select * from T_Goods" >/dev/null; done
tool=$(( ($(date +%s%N) - start) / runs / 1000000 ))

peak=$(/usr/bin/time -f '%M' build/bench/bench_open_goods --open-once "$db" 2>&1 >/dev/null | tail -1)
echo "table object open: ${ours} ms; sqlite3 select *: ${tool} ms; ratio $(awk "BEGIN {printf \"%.2f\", $ours/$tool}")"
echo "peak memory of one open: $((peak / 1024)) MiB"
