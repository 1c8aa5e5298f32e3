#!/usr/bin/env bash
# Builds the magazine and starts it on the demo issue, in a window with sound.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh run
scripts/build.sh magazine issue_data lbmview pcxview songrender
cd build/data
exec ../shell/magazine "$@"
