#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it from its installed folder build/app.
set -euo pipefail
cd "$(dirname "$0")"

bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build --target quotation app_data
cd build/app
exec ./quotation
