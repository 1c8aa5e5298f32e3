#!/usr/bin/env bash
# Makes the pictures of README.md from headless runs of the magazine on the built-in issue:
# docs/images/intro.png, menu.png, reader.png, vote.png and end.png.
#
#   scripts/screenshots.sh [BUILD_DIR]     (default: build; run scripts/build.sh or ./test.sh first)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
magazine=$build/shell/magazine
[ -x "$magazine" ] || { echo "no $magazine: build the project first" >&2; exit 1; }
out=$root/docs/images
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$build"/data/kor00[1-5].dat "$work/"

run() {  # run SCRIPT: one headless run in the work folder, its shots there too
    printf '%s\n' "$1" >"$work/script.txt"
    (cd "$work" && MAGAZINE_HOST=headless MAGAZINE_SCRIPT=script.txt "$magazine" >/dev/null 2>&1) || true
}

# The intro screen; then the menu with the fourth item lit; then the first page of "A history
# of diskmags" with its picture.
run "frames 10
shot intro
key space
frames 130
mouse 0 2
frames 2
mouse 0 2
frames 2
mouse 0 2
frames 2
shot menu
mouse 0 -2
frames 2
mouse 0 -2
frames 2
button left down
frames 4
button left up
frames 240
shot reader"

# The vote form with a few charts filled in.
run "frames 10
key space
frames 130
mouse 3 0
frames 2
button left down
frames 4
button left up
frames 80
type Alpha of Crew
key enter
type Beta
key enter
type Gamma
key pgup
type Mod Maestro
key enter
type Tracker Kid
key pgup
type Pixel Queen
frames 2
shot vote"

# The end screen, left with Esc from the menu (the headless host's last shot, exit.png).
run "frames 10
key space
frames 130
down esc
frames 2
up esc
frames 200"
mv "$work/exit.png" "$work/end.png"

for shot in intro menu reader vote end; do
    [ -f "$work/$shot.png" ] || { echo "the run made no $shot.png" >&2; exit 1; }
    cp "$work/$shot.png" "$out/$shot.png"
done
echo "wrote $out/{intro,menu,reader,vote,end}.png"
