#!/usr/bin/env bash
# The report designer window over a quotation of LINES lines (see bench_designer_ui.cpp): Rpt_08.fr3
# opened, 100 arrow-key moves, all undone, then the preview tab beside the engine's own time for the
# same template and data. Targets: each interaction under 50 ms; the preview within 1.5x the engine.
# Usage: bench/designer_ui.sh [LINES]
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/lib.sh
lines=${1:-2000}
cmake --build build --target bench_bill bench_designer_ui dvCalc app_data >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/app/Database" "$work/app/Reports" "$work/cwd"
build/bench/bench_bill --make-db "$work/app/Database/Quotation.db" data/database/shipped-rows.json "$lines"
cp build/app/libdvCalc.so "$work/app/"
cp data/reports/Rpt_08.fr3 "$work/app/Reports/"
app=$(cd "$work/app" && pwd)
top=$(pwd)
(cd "$work/cwd" && "$top/build/bench/bench_designer_ui" "$app") >"$work/out.txt"
v() { awk -v s="$1" '$1 == s {print $2}' "$work/out.txt"; }
echo "report designer on Rpt_08.fr3, a quotation of $(v lines) lines ($(v pages) pages); milliseconds"
printf '%-34s %8s\n' "open the template" "$(v open)"
printf '%-34s %8s   (mean %s)\n' "arrow-key move, slowest of 100" "$(v move_max)" "$(v move_mean)"
printf '%-34s %8s   (mean %s)\n' "撤销, slowest of 100" "$(v undo_max)" "$(v undo_mean)"
printf '%-34s %8s\n' "preview tab (median of 5)" "$(v preview)"
printf '%-34s %8s\n' "engine alone (median of 5)" "$(v engine)"
printf '%-34s %8s   (target 1.5)\n' "preview / engine" "$(ratio "$(v preview)" "$(v engine)")"
