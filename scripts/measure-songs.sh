#!/usr/bin/env bash
# Measures songrender against the module player xmp on each of the built-in issue's songs: both
# render the same module for SECONDS (default 300) into a 48 kHz 16-bit WAV, xmp with linear
# interpolation, as whole processes on one pinned core, in interleaved rounds. Prints each
# tool's median CPU time (user + system, from wait4) and how many times faster songrender is.
# The WAVs go to a new folder under TMPDIR (default /tmp), each removed before the next run.
#
#   scripts/measure-songs.sh [BUILD_DIR] [ROUNDS] [SECONDS]   (defaults: build, 11, 300)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
rounds=${2:-11}
seconds=${3:-300}
core=${MEASURE_CORE:-$(($(nproc) - 1))}
command -v xmp >/dev/null || { echo "measure-songs.sh: needs xmp (apt-get install xmp)" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$build"/data/kor00[1-5].dat "$work/"
# The songs as the modules the magazine plays, from the issue's exporter.
(cd "$work" && "$build/tools/issue_export" --out "$work/export" >/dev/null)

exec python3 - "$build" "$work" "$rounds" "$seconds" "$core" <<'PY'
import os, statistics, subprocess, sys
build, work, rounds, seconds, core = sys.argv[1:]
rounds = int(rounds)

def run(argv, wav):
    """CPU seconds (user + system) of a whole process on the pinned core."""
    if os.path.exists(wav):
        os.remove(wav)
    p = subprocess.Popen(['taskset', '-c', core] + argv, cwd=work, stdout=subprocess.DEVNULL,
                         stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(p.pid, 0)
    if status != 0:
        sys.exit(f'measure-songs.sh: {argv[0]} failed')
    os.remove(wav)
    return usage.ru_utime + usage.ru_stime

print(f'{seconds} s of each song into a WAV, median of {rounds} rounds, CPU ms (spread %)')
print('song  songrender        xmp  ratio')
for song in range(1, 8):
    k_wav, x_wav = f'{work}/k.wav', f'{work}/x.wav'
    korvane = [f'{build}/tools/songrender', '-s', str(song), '-t', seconds, k_wav]
    module = f'{work}/export/html/songs/f{song}.mod'
    xmp = ['xmp', '-q', '--nocmd', '--norc', '-f', '48000', '-i', 'linear', '-l', '-t', seconds,
           '-o', x_wav, module]
    k, x = [], []
    for _ in range(rounds):
        k.append(run(korvane, k_wav))
        x.append(run(xmp, x_wav))
    mk, mx = statistics.median(k), statistics.median(x)
    sk, sx = (max(k) - min(k)) / mk * 100, (max(x) - min(x)) / mx * 100
    print(f'{song:4}  {1000 * mk:6.1f} ({sk:3.0f})  {1000 * mx:6.1f} ({sx:3.0f})  {mx / mk:5.2f}')
PY
