#!/usr/bin/env bash
# Opening ROWS document lines (T_BillDetail, date columns): the first open in a fresh process (whole
# process timed) and the warm open on an open connection (Google Benchmark), interleaved with the
# sqlite3 tool's select * on the same file; medians of RUNS rounds and the peak memory of one open.
# Usage: bench/open_lines.sh [ROWS] [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/lib.sh
rows=${1:-100000}
runs=${2:-$((rows >= 1000000 ? 3 : 7))}
cmake --build build --target bench_open_lines >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
db="$work/Quotation.db"
build/bench/bench_open_lines --make-db "$db" "$rows"

fresh() { build/bench/bench_open_lines --open-once "$db"; }
tool() { sqlite3 "$db" "select * from T_BillDetail"; }
warm() {
    build/bench/bench_open_lines "$db" --benchmark_min_warmup_time=0.001 --benchmark_min_time=1 >"$work/bench.txt" 2>"$work/bench.err"
    bench_ms BM_OpenLines "$work/bench.txt"
}
read -r a b c < <(interleave "$runs" fresh tool =warm)
header "T_BillDetail, $rows rows, median of $runs" "sqlite3"
row "first open, fresh process" "$a" "$b"
row "warm open" "$c" "$b"
echo "peak memory of a fresh open: $(peak_mib build/bench/bench_open_lines --open-once "$db") MiB"
