#!/usr/bin/env bash
# Builds the magazine for the browser into build-web/site/: index.html, the program's .js and
# .wasm, and the demo issue in issue/. Any static web server can serve the folder as it is.
# The character sets and the issue come from the native build, in build/.
#
#   scripts/build-web.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
scripts/deps.sh run web
scripts/build.sh vga_font issue_data
native=$root/build
# Debian's emscripten finds its node modules (acorn, ...) where Debian installs them.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
out=$root/build-web
emcmake cmake -S host/web -B "$out" -DCMAKE_BUILD_TYPE=Release -DKORVANE_NATIVE_BUILD="$native" >/dev/null
cmake --build "$out" -j"$(nproc)"
site=$out/site
mkdir -p "$site/issue"
cp host/web/page/index.html host/web/page/page.js host/web/page/page.css host/web/page/audio-output.js \
   tools/export/search.js \
   host/web/page/sw.js host/web/page/manifest.webmanifest "$out/korvane.js" "$out/korvane.wasm" "$site/"
mkdir -p "$site/icons"
for size in 128 256; do cp "$native/icons/${size}x$size/apps/korvane.png" "$site/icons/korvane-$size.png"; done
cp "$native"/data/kor00[1-5].dat "$site/issue/"
echo "the site is in $site"
