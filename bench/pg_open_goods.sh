#!/usr/bin/env bash
# Opening T_Goods with ROWS rows on the PostgreSQL server: the first open in a fresh process (whole
# process timed) and the warm open (Google Benchmark), interleaved with psql's select * on the same
# database; medians of RUNS rounds. The server comes from QUOTATION_TEST_PG{HOST,PORT,USER,PASSWORD};
# the script creates its own database and drops it again.
# Usage: bench/pg_open_goods.sh [ROWS] [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/lib.sh
rows=${1:-100000}
runs=${2:-7}
: "${QUOTATION_TEST_PGHOST:?set the QUOTATION_TEST_PG* variables to the server address}"
cmake --build build --target bench_open_goods >/dev/null
export PGHOST=$QUOTATION_TEST_PGHOST PGPORT=${QUOTATION_TEST_PGPORT:-5432} PGUSER=$QUOTATION_TEST_PGUSER
export PGPASSWORD=$QUOTATION_TEST_PGPASSWORD
name=bench_goods_$$
work=$(mktemp -d)
trap 'psql -q -d postgres -c "drop database if exists $name" >/dev/null; rm -rf "$work"' EXIT
psql -q -d postgres -c "create database $name" >/dev/null
build/bench/bench_open_goods --make-server-db "$name" "$rows"

fresh() { build/bench/bench_open_goods --open-once "pg:$name"; }
tool() { psql -d "$name" -At -c "select * from T_Goods"; }
warm() {
    build/bench/bench_open_goods "pg:$name" --benchmark_min_warmup_time=0.001 --benchmark_min_time=1 \
        >"$work/bench.txt" 2>"$work/bench.err"
    bench_ms BM_OpenGoods "$work/bench.txt"
}
read -r a b c < <(interleave "$runs" fresh tool =warm)
header "T_Goods on the server, $rows rows, median of $runs" "psql"
row "first open, fresh process" "$a" "$b"
row "warm open" "$c" "$b"
echo "peak memory of a fresh open: $(peak_mib build/bench/bench_open_goods --open-once "pg:$name") MiB"
