#!/usr/bin/env bash
# The designer's model on Reports/Rpt_08.fr3: opening it, 100 move commands and undoing them all,
# with the slowest and mean step in milliseconds.
# Usage: bench/designer.sh [benchmark flags]
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --build build --target bench_designer app_data >/dev/null
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} build/bench/bench_designer build/app/Reports/Rpt_08.fr3 --benchmark_format=console "$@"
