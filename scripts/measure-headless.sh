#!/usr/bin/env bash
# Measures the headless host on the built-in issue against its floor: the CPU time of a whole
# headless tour (intro, menu, the reader, the vote form, the end screen; no WAV)
# beside songrender's for the same emulated time, and the CPU one `shot` adds (the same tour
# with a shot of each screen, less the tour, over the shots). Each figure is the median of
# ROUNDS interleaved rounds of whole processes on one pinned core; with --instructions, also the
# instructions each process ran (valgrind's callgrind, once each), which the machine's load
# leaves alone.
#
#   scripts/measure-headless.sh [BUILD_DIR] [ROUNDS] [--instructions]   (defaults: build, 11)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
rounds=${2:-11}
instructions=${3:-}
core=${MEASURE_CORE:-$(($(nproc) - 1))}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$build"/data/kor00[1-5].dat "$work/"

# The tour; SHOT marks where the second script takes a shot.
tour='frames 10
SHOT intro
key space
frames 130
SHOT menu
mouse 0 2
frames 2
mouse 0 2
frames 2
mouse 0 -2
frames 2
mouse 0 -2
frames 2
button left down
frames 4
button left up
frames 400
SHOT reader
key esc
frames 300
mouse 3 0
frames 2
button left down
frames 4
button left up
frames 300
type Alpha of Crew
key enter
frames 200
SHOT vote
key esc
frames 300
down esc
frames 2
up esc
frames 300'
grep -v '^SHOT' <<<"$tour" >"$work/tour.txt"
sed 's/^SHOT /shot /' <<<"$tour" >"$work/shots.txt"
shots=$(grep -c '^SHOT' <<<"$tour")

exec python3 - "$build" "$work" "$rounds" "$core" "$shots" "$instructions" <<'PY'
import os, re, statistics, subprocess, sys
build, work, rounds, core, shots, instructions = sys.argv[1:]
rounds, shots = int(rounds), int(shots)
env = dict(os.environ, MAGAZINE_HOST='headless')
env.pop('MAGAZINE_WAV', None)

def run(argv, extra_env):
    """CPU seconds (user + system) of a whole process on the pinned core."""
    p = subprocess.Popen(['taskset', '-c', core] + argv, cwd=work, env=dict(env, **extra_env),
                         stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(p.pid, 0)
    p.stderr.close()
    return usage.ru_utime + usage.ru_stime

tour = [f'{build}/shell/magazine']
# The tour's emulated time: its frames at the text modes' 70 Hz (the songs' time goes by the
# audio frames, which the headless host lets pass one refresh at a time).
frames = sum(int(l.split()[1]) for l in open(f'{work}/tour.txt') if l.startswith('frames')) + 600
seconds = frames / 70
song = [f'{build}/tools/songrender', '-t', f'{seconds:.1f}', f'{work}/song.wav']
runs = {'tour': ([], {'MAGAZINE_SCRIPT': 'tour.txt'}), 'shots': ([], {'MAGAZINE_SCRIPT': 'shots.txt'}),
        'song': ([], {})}
for _ in range(rounds):
    runs['tour'][0].append(run(tour, runs['tour'][1]))
    runs['shots'][0].append(run(tour, runs['shots'][1]))
    runs['song'][0].append(run(song, {}))
med = {k: statistics.median(v[0]) for k, v in runs.items()}
spread = {k: (max(v[0]) - min(v[0])) / med[k] * 100 for k, v in runs.items()}
print(f'headless tour, {seconds:.1f} emulated s, no WAV: {1000 * med["tour"]:.1f} ms CPU (spread {spread["tour"]:.0f} %)')
print(f'songrender for the same time: {1000 * med["song"]:.1f} ms CPU (spread {spread["song"]:.0f} %); '
      f'tour / songrender {med["tour"] / med["song"]:.2f}')
print(f'one shot: {1000 * (med["shots"] - med["tour"]) / shots:.2f} ms CPU '
      f'(the tour with {shots} shots {1000 * med["shots"]:.1f} ms)')
if instructions:
    def count(argv, extra_env):
        p = subprocess.run(['valgrind', '--tool=callgrind', '--callgrind-out-file=/dev/null'] + argv,
                           cwd=work, env=dict(env, **extra_env), stdout=subprocess.DEVNULL,
                           stderr=subprocess.PIPE, text=True)
        return int(re.search(r'Collected : (\d+)', p.stderr).group(1))
    n = {k: count(tour if k != 'song' else song, v[1]) for k, v in runs.items()}
    print(f'instructions: tour {n["tour"] / 1e6:.1f} M, songrender {n["song"] / 1e6:.1f} M '
          f'(ratio {n["tour"] / n["song"]:.2f}), one shot {(n["shots"] - n["tour"]) / shots / 1e6:.2f} M')
PY
