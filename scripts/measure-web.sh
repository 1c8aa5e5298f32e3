#!/usr/bin/env bash
# Measures the web site (scripts/build-web.sh makes it) in headless chromium on a loopback port:
# its size as a web server sends it compressed (gzip -9), the time from the page's start to the
# intro screen on the canvas, and the CPU of the whole browser while the menu idles with music.
#
#   scripts/measure-web.sh [SECONDS]     (default: 10 seconds for the idle figure)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
site=$root/build-web/site
[ -f "$site/korvane.wasm" ] || { echo "no $site: run scripts/build-web.sh first" >&2; exit 1; }
echo "site: $(find "$site" -type f | wc -l) files, $(du -cb "$site"/* "$site"/issue/* | tail -n 1 | cut -f1) bytes," \
     "$(find "$site" -type f -exec sh -c 'gzip -9c "$1" | wc -c' _ {} \; | awk '{s += $1} END {print s}') bytes gzipped"
exec python3 - "$site" "${1:-10}" "$root/tests/web" <<'EOF'
import os, statistics, sys, tempfile, time
site, seconds, here = sys.argv[1], float(sys.argv[2]), sys.argv[3]
sys.path.insert(0, here)
sys.argv = ['measure', site, site]
from devtools import Chromium
from page_test import Site


def tree_ticks(root_pid):
    """User and system CPU ticks of a process and all its descendants."""
    parent, ticks = {}, {}
    for pid in filter(str.isdigit, os.listdir('/proc')):
        try:
            with open(f'/proc/{pid}/stat') as f:
                fields = f.read().rsplit(')', 1)[1].split()
        except OSError:
            continue
        parent[int(pid)] = int(fields[1])
        ticks[int(pid)] = int(fields[11]) + int(fields[12])
    def descends(pid):
        while pid > 1:
            if pid == root_pid:
                return True
            pid = parent.get(pid, 0)
        return False
    return sum(t for pid, t in ticks.items() if descends(pid))


server = Site({})
browser = Chromium()
browser.open_page(tempfile.mkdtemp())
intro = []
for _ in range(3):
    browser.navigate(server.url + 'index.html')
    intro.append(browser.wait_for('window.korvane && korvane.firstPictureMs()'))
print(f'page start to intro on the canvas: {statistics.median(intro):.0f} ms (median of {", ".join(f"{t:.0f}" for t in intro)})')
browser.tap('Space', ' ', 32)
time.sleep(4)
before = tree_ticks(browser.process.pid)
time.sleep(seconds)
latency = [browser.evaluate('korvane.soundLatencyMs()') for _ in range(20) if time.sleep(0.05) is None]
used = (tree_ticks(browser.process.pid) - before) / os.sysconf('SC_CLK_TCK')
print(f'browser CPU while the menu idles with music: {100 * used / seconds:.1f}% of one core')
print(f'sound latency (queue ahead of the audio clock and the output\'s own): {min(latency):.0f} to {max(latency):.0f} ms')
browser.close()
server.close()
EOF
