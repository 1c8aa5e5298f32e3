#!/usr/bin/env bash
# A soak of the magazine: many runs of random use, to find what only a long run shows (a crash,
# a sanitizer report, a leak, memory that grows).
#
#   scripts/soak.sh [--headless HOURS] [--run-hours HOURS] [--jobs N] [--build DIR]
#                   [--window SECONDS] [--window-build DIR] [--seed N] [--keep]
#
# --headless HOURS  emulated hours of headless runs in all (default 0.1). Each run is a random
#                   tour of --run-hours emulated hours (default 2, at most HOURS): the intro,
#                   articles paged forwards and back, songs switched with F1..F7, votes typed
#                   and saved (or the sender entry left), idle spells in the menu and the reader,
#                   and the end screen. Every second run has one data file of the issue damaged
#                   (missing, empty, cut short, or random bytes over part of it) before it
#                   starts; kor005.dat only gets random bytes, as a missing one ends the run at
#                   once. --jobs runs go side by side (default 1).
# --window SECONDS  real seconds of the window host under Xvfb (default 0: none), with random
#                   keys, mouse moves, clicks, screenshots and recordings from xdotool; a run
#                   that ends (Esc in the menu, the exit item) is followed by the next.
# --build DIR       the build of the headless runs (default build); a sanitizer build
#                   (-DKORVANE_SANITIZE=ON) has its reports and leaks found too.
# --window-build    the build of the window runs (default the same; -DKORVANE_TSAN=ON for
#                   ThreadSanitizer).
# --seed N          the first run's seed (default 1): the same seed gives the same tour.
# --keep            keep the runs' folders (default: only those of runs that failed).
#
# At the end a table: runs, emulated hours, real time, peak and final memory (RSS) of the
# runs, each run's peak in its first and in its last emulated hour, and every crash, sanitizer
# report, leak, unexpected exit code or run that ended before its tour did. Exit status 1 when
# any run failed or a run's last hour's peak is more than 1 % above its first's.
set -uo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
hours=0.1 run_hours=2 jobs=1 build=$root/build window_seconds=0 window_build='' seed=1 keep=0
while [ $# -gt 0 ]; do
    case $1 in
        --headless) hours=$2; shift 2 ;;
        --run-hours) run_hours=$2; shift 2 ;;
        --jobs) jobs=$2; shift 2 ;;
        --build) build=$2; shift 2 ;;
        --window) window_seconds=$2; shift 2 ;;
        --window-build) window_build=$2; shift 2 ;;
        --seed) seed=$2; shift 2 ;;
        --keep) keep=1; shift ;;
        -h|--help) sed -n '2,/^set -uo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
        *) echo "soak.sh: unknown option $1 (--help tells more)" >&2; exit 2 ;;
    esac
done
build=$(cd "$build" && pwd) || exit 2
window_build=$(cd "${window_build:-$build}" && pwd) || exit 2
for b in "$build" "$window_build"; do
    [ -x "$b/shell/magazine" ] || { echo "soak.sh: no $b/shell/magazine: build it first" >&2; exit 2; }
done

work=$(mktemp -d /tmp/korvane-soak.XXXXXX)
failures=$work/failures.txt
: >"$failures"
start_time=$SECONDS

# Emulated time: the menu and the reader run at about 60 frames a second, the text screens at
# 70; a run's frames are counted at 70, so its emulated time is never overstated.
FPS=70

# ---- headless tours ----

# tour SEED FRAMES: a random tour (no $RANDOM in a subshell: a subshell's sequence is its own) of about FRAMES frames on stdout; its frame count in tour_frames.
tour() {
    RANDOM=$1
    local want=$2 at=0 s='' frames=0
    add() { s+="$1"$'\n'; }
    wait_frames() { add "frames $1"; frames=$((frames + $1)); }
    tap() { add "key $1"; frames=$((frames + 1)); }
    type_text() { add "type $1"; frames=$((frames + ${#1})); }
    click() { add "click"; frames=$((frames + 1)); }
    # The menu lights the item above or below for each vertical move; item 17 ends the magazine.
    move_to() {
        while [ "$at" -lt "$1" ]; do add "mouse 0 2"; wait_frames 2; at=$((at + 1)); done
        while [ "$at" -gt "$1" ]; do add "mouse 0 -2"; wait_frames 2; at=$((at - 1)); done
    }
    menu_click() { add "button left down"; wait_frames 4; add "button left up"; }
    wait_frames 10
    tap space
    wait_frames 130
    local words=(ALPHA Beta gamma "Mod Maestro" 1994 "Pixel Queen" x)
    while [ "$frames" -lt "$want" ]; do
        case $((RANDOM % 10)) in
            0|1|2|3)  # an article, paged forwards and back, left with its button
                # (not Esc: a key pressed in the graphics screens stays in the BIOS's buffer
                # until a text screen reads it, and an Esc there would end the vote form)
                local item=$((RANDOM % 16)) turns
                [ "$item" -ge 9 ] && item=$((item + 1))
                move_to "$item"
                menu_click
                wait_frames 210
                # The reader starts on "previous page"; each move selects the button beside, up
                # to the last. The visit's moves add up to none, so the pointer never reaches
                # the edge of its range, where a move would move nothing.
                add "mouse -5 0"; wait_frames 2; add "mouse -5 0"; wait_frames 2
                add "mouse 5 0"; wait_frames 2
                turns=$((RANDOM % 6))
                for ((i = 0; i < turns; i++)); do click; wait_frames 140; done
                add "mouse -5 0"; wait_frames 2
                turns=$((RANDOM % 4))
                for ((i = 0; i < turns; i++)); do click; wait_frames 140; done
                [ $((RANDOM % 3)) = 0 ] && wait_frames $((600 + RANDOM % 20000))  # read a while
                add "mouse 5 0"; wait_frames 2; add "mouse 5 0"; wait_frames 2
                click
                wait_frames 150 ;;
            4|5)  # a song
                local key=f$((1 + RANDOM % 7))
                add "down $key"; wait_frames 2; add "up $key"; wait_frames 90 ;;
            6|7)  # a vote: some charts typed, then saved under one of five names, or not
                move_to 9
                menu_click
                wait_frames 100
                local boxes=$((RANDOM % 5))
                for ((i = 0; i < boxes; i++)); do
                    type_text "${words[RANDOM % ${#words[@]}]}"
                    if [ $((RANDOM % 2)) = 0 ]; then tap enter; else tap pgdn; fi
                done
                tap esc
                wait_frames 5
                if [ $((RANDOM % 5)) != 0 ]; then
                    type_text "vote$((RANDOM % 5))"; tap enter
                    type_text handle; tap enter
                    type_text group; tap enter
                else
                    tap esc
                fi
                wait_frames 200 ;;
            *)  # the menu left alone, the music playing
                wait_frames $((600 + RANDOM % 30000)) ;;
        esac
    done
    move_to 0
    add "shot final"
    move_to 17
    menu_click
    wait_frames 400
    tour_frames=$frames
    printf '%s' "$s"
}

# damage DIR SEED: one data file of the issue in DIR damaged.
damage() {
    RANDOM=$2
    local n=$((1 + RANDOM % 5)) how=$((RANDOM % 4))
    local file=$1/kor00$n.dat
    [ "$n" = 5 ] && how=3
    local size
    size=$(stat -c %s "$file")
    case $how in
        0) rm -f "$file"; echo "kor00$n.dat missing" ;;
        1) : >"$file"; echo "kor00$n.dat empty" ;;
        2) local keep=$(( (RANDOM * 32768 + RANDOM) % size ))
           truncate -s "$keep" "$file"; echo "kor00$n.dat cut to $keep bytes" ;;
        3) local at=$(( (RANDOM * 32768 + RANDOM) % size )) count=$((1 + RANDOM % 65536))
           dd if=/dev/urandom of="$file" bs=1 seek="$at" count="$count" conv=notrunc status=none
           echo "kor00$n.dat: $count random bytes at $at" ;;
    esac
}

# sample PID FILE: the process's resident memory (KiB) every half second while it lives, with
# the time in milliseconds since it started.
sample() {
    local pid=$1 out=$2 t0 rss
    t0=$(date +%s%3N)
    while kill -0 "$pid" 2>/dev/null; do
        rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status" 2>/dev/null)
        [ -n "$rss" ] && echo "$(($(date +%s%3N) - t0)) $rss" >>"$out"
        sleep 0.5
    done
}

# sanitizer_report LOG: the first line of a sanitizer's report in LOG, if any.
sanitizer_report() {
    grep -m1 -E 'ERROR: (Address|Leak|Thread|Memory)Sanitizer|WARNING: ThreadSanitizer|runtime error:' "$1"
}

# headless_run N: run number N, with its own folder, seed and tour; one line into results.
headless_run() {
    local n=$1 dir=$work/headless-$1 run_seed=$((seed + $1))
    mkdir -p "$dir"
    cp "$build"/data/kor00[1-5].dat "$dir/"
    local damaged='the issue as built'
    [ $((n % 2)) = 1 ] && damaged=$(damage "$dir" "$run_seed")
    local frames_wanted
    frames_wanted=$(awk -v h="$run_hours" -v f=$FPS 'BEGIN {printf "%d", h * 3600 * f}')
    tour "$run_seed" "$frames_wanted" >"$dir/tour.txt"
    echo "$tour_frames" >"$dir/frames.txt"
    local begin=$SECONDS
    (cd "$dir" && MAGAZINE_HOST=headless MAGAZINE_SCRIPT=tour.txt MAGAZINE_ISSUE=. \
        ASAN_OPTIONS=detect_leaks=1:${ASAN_OPTIONS:-} UBSAN_OPTIONS=print_stacktrace=1 \
        exec nice "$build/shell/magazine" >out.txt 2>err.txt) &
    local pid=$!
    sample "$pid" "$dir/memory.txt" &
    local sampler=$!
    wait "$pid"
    local code=$?
    wait "$sampler"
    local problem=''
    if report=$(sanitizer_report "$dir/err.txt"); then problem="sanitizer: $report"
    elif [ "$code" != 0 ]; then problem="exit code $code: $(tail -n 1 "$dir/err.txt")"
    elif [ ! -f "$dir/final.png" ]; then problem="ended before its tour did"
    fi
    local hours_run
    hours_run=$(awk -v f="$tour_frames" -v r=$FPS 'BEGIN {printf "%.3f", f / r / 3600}')
    [ -n "$problem" ] && hours_run=0
    # The peak of the first and of the last emulated hour, when the run lasted two or more.
    local memory
    memory=$(awk -v h="$hours_run" '
        { t[NR] = $1; m[NR] = $2; if ($2 > peak) peak = $2 }
        END {
            if (NR == 0) { print "0 0 - -"; exit }
            last = t[NR]; first_peak = "-"; last_peak = "-"
            if (h >= 2) {
                hour = last / h; first_peak = 0; last_peak = 0
                for (i = 1; i <= NR; i++) {
                    if (t[i] <= hour && m[i] > first_peak) first_peak = m[i]
                    if (t[i] >= last - hour && m[i] > last_peak) last_peak = m[i]
                }
            }
            print peak, m[NR], first_peak, last_peak
        }' "$dir/memory.txt" 2>/dev/null)
    echo "$n $hours_run $((SECONDS - begin)) $memory|$damaged|$problem" >>"$work/headless.txt"
    if [ -n "$problem" ]; then
        echo "headless run $n (seed $run_seed, $damaged): $problem; kept in $dir" >>"$failures"
    elif [ "$keep" = 0 ]; then
        rm -rf "$dir"
    fi
}

headless_total=0
if awk -v h="$hours" 'BEGIN {exit !(h > 0)}'; then
    runs=$(awk -v h="$hours" -v r="$run_hours" 'BEGIN {n = h / r; print (n == int(n) ? n : int(n) + 1)}')
    run_hours=$(awk -v h="$hours" -v n="$runs" 'BEGIN {print h / n}')
    echo "soak: $runs headless runs of $run_hours emulated hours, $jobs at a time, in $work"
    : >"$work/headless.txt"
    for n in $(seq 0 $((runs - 1))); do
        while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n; done
        headless_run "$n" &
    done
    wait
fi

# ---- the window under Xvfb ----

window_runs=0
if [ "$window_seconds" -gt 0 ]; then
    for tool in Xvfb xdotool; do
        command -v "$tool" >/dev/null || { echo "soak.sh: the window soak needs $tool" >&2; exit 2; }
    done
    # x_session.sh's functions run the magazine of $build.
    saved_build=$build
    build=$window_build
    . "$root/tests/e2e/x_session.sh"
    trap x_stop EXIT
    : >"$work/window.txt"
    echo "soak: the window for $window_seconds s, in $work"
    x_start || { echo "soak.sh: no X server" >&2; exit 1; }
    end_at=$((SECONDS + window_seconds))
    keys=(space Escape Return Left Right Up Down Prior Next Home End BackSpace a b z 1 F1 F2 F3 F4
          F5 F6 F7 ctrl+F5 ctrl+F6 ctrl+F9 ctrl+F11 ctrl+F12 ctrl+F10)
    RANDOM=$seed
    while [ "$SECONDS" -lt "$end_at" ]; do
        dir=$work/window-$window_runs
        mkdir -p "$dir"
        cp "$window_build"/data/kor00[1-5].dat "$dir/"
        TSAN_OPTIONS=${TSAN_OPTIONS:-suppressions=$root/scripts/soak-tsan.supp} ASAN_OPTIONS=detect_leaks=0 \
            x_magazine "$dir" nice
        x_window >/dev/null || { echo "window run $window_runs: no window" >>"$failures"; break; }
        pid=$(pgrep -P "$magazine_pid" -n magazine || echo "$magazine_pid")
        sample "$pid" "$dir/memory.txt" &
        sampler=$!
        # Random input until the run ends or the time is up.
        while kill -0 "$magazine_pid" 2>/dev/null && [ "$SECONDS" -lt "$end_at" ]; do
            case $((RANDOM % 6)) in
                0|1) key=${keys[RANDOM % ${#keys[@]}]}
                     # Esc ends the magazine in the menu: rarely.
                     if [ "$key" = Escape ] && [ $((RANDOM % 8)) != 0 ]; then key=space; fi
                     xdotool key --delay 100 "$key" 2>/dev/null ;;
                2|3) xdotool mousemove_relative -- $((RANDOM % 41 - 20)) $((RANDOM % 41 - 20)) 2>/dev/null ;;
                4) x_click 2>/dev/null ;;
                5) sleep 0.$((RANDOM % 10)) ;;
            esac
        done
        if kill -0 "$magazine_pid" 2>/dev/null; then
            kill -TERM "$pid" 2>/dev/null
            want=143
        else
            want=0
        fi
        wait "$magazine_pid"
        code=$?
        magazine_pid=''
        wait "$sampler"
        cp "$work/magazine.log" "$dir/magazine.log"
        problem=''
        # (A run that ended by itself just before the signal ends with 0.)
        if report=$(sanitizer_report "$dir/magazine.log"); then
            problem="sanitizer: $report"
        elif [ "$code" != "$want" ] && [ "$code" != 0 ]; then
            problem="exit code $code, not $want: $(tail -n 1 "$dir/magazine.log")"
        fi
        peak=$(awk '$2 > p {p = $2} END {print p + 0}' "$dir/memory.txt" 2>/dev/null)
        final=$(awk 'END {print $2 + 0}' "$dir/memory.txt" 2>/dev/null)
        echo "$window_runs $peak $final|$problem" >>"$work/window.txt"
        if [ -n "$problem" ]; then
            echo "window run $window_runs: $problem; kept in $dir" >>"$failures"
        elif [ "$keep" = 0 ]; then
            rm -rf "$dir"
        fi
        window_runs=$((window_runs + 1))
    done
    x_stop
    build=$saved_build
fi

# ---- the table ----

status=0
echo
if [ -s "$work/headless.txt" ]; then
    awk -F'|' '
        { split($1, f, " "); runs++; hours += f[2]; real += f[3]
          if (f[4] > peak) peak = f[4]; final = f[5]
          if (f[6] != "-") { flat++; ratio = f[7] / f[6]; if (ratio > worst) worst = ratio } }
        END {
            printf "headless: %d runs, %.2f emulated hours in %d s of runs (%.0fx real time)\n",
                   runs, hours, real, real ? hours * 3600 / real : 0
            printf "  memory: peak %.1f MiB, last run ends at %.1f MiB\n", peak / 1024, final / 1024
            if (flat) printf "  last hour'"'"'s peak / first hour'"'"'s peak, worst of %d runs: %.4f\n", flat, worst
        }' "$work/headless.txt"
    awk -F'|' '{ split($1, f, " "); if (f[6] != "-" && f[7] > f[6] * 1.01) bad = 1 } END { exit !bad }' \
        "$work/headless.txt" && { echo "  memory grew by more than 1 % in a run"; status=1; }
fi
if [ -s "$work/window.txt" ]; then
    awk -F'|' '{ split($1, f, " "); runs++; if (f[2] > peak) peak = f[2]; final = f[3] }
        END { printf "window: %d runs in %d s, memory peak %.1f MiB, last run ends at %.1f MiB\n",
                     runs, '"$window_seconds"', peak / 1024, final / 1024 }' "$work/window.txt"
fi
echo "in all: $((SECONDS - start_time)) s"
if [ -s "$failures" ]; then
    echo "failed:"
    sed 's/^/  /' "$failures"
    status=1
else
    echo "no crash, sanitizer report, leak or unexpected end"
    [ "$keep" = 0 ] && rm -rf "$work"
fi
exit "$status"
