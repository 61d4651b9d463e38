#!/usr/bin/env bash
# A quotation of LINES lines (2,000 unless given) from Reports/Rpt_01.fr3 to PDF, and the window
# thread's longest stall while it is made off that thread (stall_ms).
# Usage: bench/report.sh [LINES]
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --build build --target bench_report app_data >/dev/null
build/bench/bench_report data/database/shipped-rows.json build/app/Reports/Rpt_01.fr3 "${1:-2000}" --benchmark_format=console
