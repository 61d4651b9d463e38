#!/usr/bin/env bash
# A quotation of 2,000 lines from Reports/Rpt_01.fr3 to PDF.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --build build --target bench_report app_data >/dev/null
build/bench/bench_report data/database/shipped-rows.json build/app/Reports/Rpt_01.fr3 --benchmark_format=console
