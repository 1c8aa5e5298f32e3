#!/usr/bin/env bash
# Builds the magazine and starts it on the demo issue, in a window with sound, in the folder this
# was started from: the votes, screenshots and recordings land there.
set -euo pipefail
start=$PWD
cd "$(dirname "$0")"
root=$PWD
scripts/deps.sh run
scripts/build.sh magazine issue_data lbmview pcxview songrender
cd "$start"
exec "$root/build/shell/magazine" "$@"
