#!/usr/bin/env bash
# Measures the magazine in its window (under Xvfb, with SDL's dummy sound device, which still
# plays the music in real time), pinned to one core: the time from the start to the intro
# screen, the CPU the window host takes while idling on the intro screen, in the menu and in the
# reader, and the peak memory of the run.
#
#   scripts/measure.sh [BUILD_DIR] [SECONDS]     (defaults: build, 10 seconds per idle figure)
set -uo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
seconds=${2:-10}
work=$(mktemp -d)
. "$root/tests/e2e/x_session.sh"
trap 'x_stop; rm -rf "$work"' EXIT
cp "$build"/data/kor00[1-5].dat "$work/"

ticks() {  # ticks PID: user and system CPU time so far, in clock ticks
    awk '{print $14 + $15}' "/proc/$1/stat"
}
idle_cpu() {  # idle_cpu PID: CPU percent of one core over $seconds
    local before after
    before=$(ticks "$1")
    sleep "$seconds"
    after=$(ticks "$1")
    awk -v t=$((after - before)) -v hz="$(getconf CLK_TCK)" -v s="$seconds" \
        'BEGIN{printf "%.1f", 100 * t / hz / s}'
}

x_start || exit 1
start=$(date +%s.%N)
x_magazine "$work" taskset -c "${MEASURE_CORE:-$(($(nproc) - 1))}" /usr/bin/time -f %M -o "$work/peak_kb"
x_window || exit 1
# The intro is the first picture with more than one colour in the window.
while :; do
    import -window "$window" "$work/first.png" 2>/dev/null &&
        [ "$(identify -format %k "$work/first.png")" -gt 1 ] && break
    sleep 0.02
done
intro=$(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN{printf "%.2f", b - a}')
program=$(pgrep -P "$magazine_pid" | head -n 1)

sleep 1
intro_idle=$(idle_cpu "$program")
x_press space
sleep 3
menu=$(idle_cpu "$program")

xdotool click 1  # takes the mouse into the window
sleep 0.3
x_click          # opens the lit item, the editorial
sleep 4.5
reader=$(idle_cpu "$program")

x_press Escape
sleep 2.5
x_press Escape
sleep 1.5
x_press space
wait "$magazine_pid"
magazine_pid=''

echo "start to intro screen: ${intro} s (window found and drawn; polled every 20 ms or so)"
echo "window host CPU idling on the intro screen: ${intro_idle}% of one core"
echo "window host CPU idling in the menu: ${menu}% of one core"
echo "window host CPU idling in the reader: ${reader}% of one core"
echo "peak memory (resident) of the whole run: $(($(cat "$work/peak_kb") / 1024)) MB"
