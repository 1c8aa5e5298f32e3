#!/usr/bin/env bash
# Configures and builds the project in build/ (the demo issue's data files land in build/data).
# With target names as arguments, builds only those. The caller has asked scripts/deps.sh for the
# packages of what it builds.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVANE_WERROR=ON >/dev/null
targets=()
for t in "$@"; do targets+=(--target "$t"); done
cmake --build build -j"$(nproc)" "${targets[@]}"
