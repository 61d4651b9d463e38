#!/usr/bin/env bash
# The goods grid of ROWS rows exported to .xlsx in a fresh process: the time of the whole process
# (median of RUNS) and its peak memory, beside the peak of opening the grid alone, so the export's own
# share shows.
# Usage: bench/export_xlsx.sh [ROWS] [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
rows=${1:-1000000}
runs=${2:-3}
cmake --build build --target bench_export_xlsx >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
db="$work/Quotation.db"
build/bench/bench_export_xlsx --make-db "$db" data/database/shipped-rows.json "$rows"

ms() { local s=$(date +%s%N); "$@" >/dev/null; echo $(( ($(date +%s%N) - s) / 1000000 )); }
open=() whole=()
for _ in $(seq "$runs"); do
    open+=("$(ms build/bench/bench_export_xlsx "$db" --load-only)")
    whole+=("$(ms build/bench/bench_export_xlsx "$db" "$work/goods.xlsx")")
done
median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
peak() { /usr/bin/time -f '%M' "$@" 2>&1 >/dev/null | tail -1; }
a=$(median "${open[@]}")
b=$(median "${whole[@]}")
pa=$(peak build/bench/bench_export_xlsx "$db" --load-only)
pb=$(peak build/bench/bench_export_xlsx "$db" "$work/goods.xlsx")
build/bench/bench_export_xlsx "$db" "$work/goods.xlsx"
echo "goods grid of $rows rows, fresh process:"
printf '%-28s %10s %12s\n' step "time (ms)" "peak (MiB)"
printf '%-28s %10s %12s\n' "open the grid" "$a" "$((pa / 1024))"
printf '%-28s %10s %12s\n' "open and export .xlsx" "$b" "$((pb / 1024))"
printf '%-28s %10s %12s\n' "the export's share" "$((b - a))" "$(((pb - pa) / 1024))"
echo "file: $(stat -c %s "$work/goods.xlsx") bytes"
