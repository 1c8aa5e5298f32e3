#!/usr/bin/env bash
# Builds everything and runs all tests.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh all
scripts/build.sh
cd build
ctest --output-on-failure -j"$(nproc)"
