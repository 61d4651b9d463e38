#!/usr/bin/env bash
# Opening ROWS document lines (date columns) in a fresh process, whole process timed, interleaved
# with the sqlite3 tool's select * on the same file (A, B, A, B ...); medians and peak memory.
# Usage: bench/open_lines.sh [ROWS] [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
rows=${1:-100000}
runs=${2:-7}
cmake --build build --target bench_open_lines >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
db="$work/Quotation.db"
build/bench/bench_open_lines --make-db "$db" "$rows"

ms() { local s=$(date +%s%N); "$@" >/dev/null; echo $(( ($(date +%s%N) - s) / 1000000 )); }
ours=() tool=()
for _ in $(seq "$runs"); do
    ours+=("$(ms build/bench/bench_open_lines "$db")")
    tool+=("$(ms sqlite3 "$db" "select * from T_BillDetail")")
done
median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
a=$(median "${ours[@]}")
b=$(median "${tool[@]}")
peak=$(/usr/bin/time -f '%M' build/bench/bench_open_lines "$db" 2>&1 >/dev/null | tail -1)
echo "open of $rows lines, fresh process: ${a} ms; sqlite3 select *: ${b} ms; ratio $(awk "BEGIN {printf \"%.2f\", $a/$b}")"
echo "peak memory: $((peak / 1024)) MiB"
