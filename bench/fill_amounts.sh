#!/usr/bin/env bash
# The first start on an older database whose LINES document lines carry no stored amount: the program
# fills every amount through the line-amount module before the login window shows. Beside it, the same
# start once the amounts are filled, and the sqlite3 tool filling the same amounts with one UPDATE
# (price times quantity, the module's formula). Each run starts from a fresh copy of the older file.
# Usage: bench/fill_amounts.sh [BILLS] [LINES] [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/lib.sh
bills=${1:-50000}
lines=${2:-1000000}
runs=${3:-3}
cmake --build build --target bench_startup app_data dvCalc >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/older" "$work/app/Database" "$work/cwd"
cp build/delivered/Quotation.db "$work/older/Quotation.db"
cp build/app/libdvCalc.so "$work/app/"
build/bench/bench_startup --add-documents "$work/older/Quotation.db" "$bills" "$lines"
# What earlier builds left: lines without a stored amount (benchmark data, made here on purpose).
sqlite3 "$work/older/Quotation.db" 'UPDATE T_BillDetail SET TMoney = NULL; VACUUM;'
cp -r build/app/Images "$work/cwd/"
printf '[ConnectMode]\nConnectMode=Access\n' >"$work/cwd/config.ini"
cd "$work/cwd"
export QT_QPA_PLATFORM=offscreen
bench=$OLDPWD/build/bench/bench_startup
db="$work/app/Database/Quotation.db"

quiet() { "$@" 2> >(grep -v 'propagateSizeHints\|XDG_RUNTIME_DIR' >&2); }
fresh() { cp "$work/older/Quotation.db" "$db"; }
# The copy is made before the clock starts: each timed command runs on a file just copied.
timed_first() { fresh; ms quiet "$bench" "$work/app"; }
timed_filled() { ms quiet "$bench" "$work/app"; }
timed_sqlite() {
    fresh
    ms sqlite3 "$db" 'UPDATE T_BillDetail SET TMoney = round(Price * TNumber, 4) WHERE TMoney IS NULL;'
}
read -r a b c < <(interleave "$runs" =timed_first =timed_filled =timed_sqlite)
header "first start filling the amounts, median of $runs" "sqlite3 UPDATE"
row "$lines lines without amounts" "$a" "$c"
header "start with the amounts filled" "first start"
row "$lines lines" "$b" "$a"
fresh
quiet "$bench" "$work/app" >/dev/null
echo "after one start: $(sqlite3 "$db" 'SELECT count(*) FROM T_BillDetail WHERE TMoney IS NULL') lines without an amount," \
    "$(sqlite3 "$db" 'SELECT count(*) FROM T_BillDetail WHERE TMoney <> round(Price * TNumber, 4)') differing from price times quantity"
