#!/usr/bin/env bash
# Configures and builds the project in build/ (the demo issue's data files land in build/data).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVANE_WERROR=ON "$@" >/dev/null
cmake --build build -j"$(nproc)"
