#!/usr/bin/env bash
# Installs what is missing, builds, starts a throwaway PostgreSQL 15 on loopback and runs every test.
set -euo pipefail
cd "$(dirname "$0")"

bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build
bash scripts/check-rebuild-keeps-data.sh

source scripts/pg-test-server.sh
pg_test_server_start   # stopped and removed by its exit trap, also after a failure

export QT_QPA_PLATFORM=offscreen
export QUOTATION_REQUIRE_PG=1
ctest --test-dir build --output-on-failure -j "$(nproc)"
