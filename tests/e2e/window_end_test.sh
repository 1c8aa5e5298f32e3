#!/usr/bin/env bash
# The ends of a window run that records: under an X server without a screen (Xvfb) the magazine
# takes two screenshots (Ctrl+F5) in one second and records its sound (Ctrl+F6); then a stop
# signal (SIGINT, SIGTERM, SIGHUP, SIGQUIT) ends it with 128 + the signal, or the X server goes
# away. Every way, both screenshots are there and the recording's header matches its samples.
#
#   window_end_test.sh BUILD_DIR        exit 0 passed, 1 failed, 77 skipped (no Xvfb, xdotool, sox)
set -uo pipefail

build=${1:?usage: window_end_test.sh BUILD_DIR}
build=$(cd "$build" && pwd)
for tool in Xvfb xdotool soxi; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIP: $tool is not installed (scripts/deps.sh tests installs it)"
        exit 77
    fi
done

work=$(mktemp -d /tmp/korvane-window-end.XXXXXX)
. "$(dirname "$0")/x_session.sh"
trap x_cleanup EXIT

# attempt END DIR: one recording run in DIR, ended by END (a signal's name, or xserver); sets
# code. Fails when the X server let the run down (no window, or the connection lost before END).
attempt() {
    local end=$1 dir=$2
    rm -f "$dir"/korvane-*
    x_start || fail "no X server"
    x_magazine "$dir"
    x_window || { x_stop; return 1; }
    xdotool key ctrl+F5 ctrl+F5 ctrl+F6
    for _ in $(seq 100); do
        grep -q "recording the sound" "$work/magazine.log" && break
        sleep 0.05
    done
    sleep 0.5
    if [ "$end" = xserver ]; then kill "$xvfb_pid"; else kill -s "$end" "$magazine_pid"; fi
    wait "$magazine_pid"
    code=$?
    magazine_pid=''
    x_stop
    [ "$end" = xserver ] || ! grep -q "XIO:" "$work/magazine.log"
}

# run END CODE: a recording run in its own folder, ended by END, which must end the magazine
# with exit code CODE. (A machine busy with other X servers can fail a run; it is tried again.)
run() {
    local end=$1 want=$2 dir=$work/$1 code=''
    mkdir -p "$dir"
    cp "$build"/data/kor00[1-5].dat "$dir/"
    attempt "$end" "$dir" || attempt "$end" "$dir" || fail "$end: the X server failed the run twice: $(cat "$work/magazine.log")"
    local log
    log=$(cat "$work/magazine.log")
    [ "$code" = "$want" ] || fail "$end: exit code $code, not $want: $log"
    [ "$(ls "$dir"/korvane-*.png 2>/dev/null | wc -l)" = 2 ] || fail "$end: not two screenshots: $log"
    local wav
    wav=$(ls "$dir"/korvane-*.wav 2>/dev/null)
    [ -n "$wav" ] || fail "$end: no recording: $log"
    local samples size
    samples=$(soxi -s "$wav") || fail "$end: soxi cannot read $wav"
    size=$(stat -c %s "$wav")
    [ "$samples" -gt 0 ] && [ $((44 + 4 * samples)) = "$size" ] ||
        fail "$end: the header says $samples samples, the file has $size bytes"
    echo "ok: $end ended the recording run with exit code $code; $samples samples, header complete"
}

run INT 130
run TERM 143
run HUP 129
run QUIT 131
run xserver 1   # the X library ends the process on a lost connection
