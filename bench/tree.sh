#!/usr/bin/env bash
# Loading a category tree of 10,000 nodes.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --build build --target bench_tree >/dev/null
build/bench/bench_tree --benchmark_format=console
