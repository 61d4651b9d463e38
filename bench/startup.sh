#!/usr/bin/env bash
# Start-up to the login window (offscreen, whole process timed) on a database with BILLS documents and
# LINES document lines, interleaved with the same start-up on the delivered database; medians of RUNS.
# Usage: bench/startup.sh [BILLS] [LINES] [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/lib.sh
bills=${1:-50000}
lines=${2:-1000000}
runs=${3:-5}
cmake --build build --target bench_startup app_data >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for where in big delivered; do
    mkdir -p "$work/$where/Database"
    cp build/delivered/Quotation.db "$work/$where/Database/Quotation.db"
    cp build/app/libdvCalc.so "$work/$where/" # installed beside the program, as in build/app/
done
build/bench/bench_startup --add-documents "$work/big/Database/Quotation.db" "$bills" "$lines"
# The current directory holds config.ini (the embedded file) and the pictures, as in build/app/.
mkdir -p "$work/cwd"
cp -r build/app/Images "$work/cwd/"
printf '[ConnectMode]\nConnectMode=Access\n' >"$work/cwd/config.ini"
cd "$work/cwd"
export QT_QPA_PLATFORM=offscreen
bench=$OLDPWD/build/bench/bench_startup

# The offscreen platform's notices are no news; a box shown instead of the login window is (see stderr).
quiet() { "$@" 2> >(grep -v 'propagateSizeHints\|XDG_RUNTIME_DIR' >&2); }
big() { quiet "$bench" "$work/big"; }
delivered() { quiet "$bench" "$work/delivered"; }
read -r a b < <(interleave "$runs" big delivered)
header "start-up to the login window, median of $runs" "delivered"
row "$bills documents, $lines lines" "$a" "$b"
echo "peak memory: $(quiet peak_mib "$bench" "$work/big") MiB ($bills documents), $(quiet peak_mib "$bench" "$work/delivered") MiB (delivered)"
