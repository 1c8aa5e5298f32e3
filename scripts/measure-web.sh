#!/usr/bin/env bash
# Measures the web site (scripts/build-web.sh makes it) in headless chromium on a loopback port:
# its size as a web server sends it compressed (gzip -9), the time from the page's start to the
# intro screen on the canvas beside its floor (a page that only fetches the same files, all at
# once), the files the page fetched more than once, and the CPU of the whole browser while the
# menu idles with music.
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


# The floor: a page that fetches what the magazine's page does, all at once, and nothing more.
floor_page = os.path.join(tempfile.mkdtemp(), 'fetch.html')
with open(floor_page, 'w') as f:
    f.write('''<!DOCTYPE html><meta charset="utf-8"><link rel="stylesheet" href="page.css"><script>
const names = ['page.js', 'korvane.js', 'korvane.wasm'].concat([1, 2, 3, 4, 5].map((i) => `issue/kor00${i}.dat`));
Promise.all(names.map((n) => fetch(n).then((r) => r.arrayBuffer())))
  .then(() => { window.fetchedMs = performance.now(); });
</script>''')
server = Site({'fetch.html': floor_page})
browser = Chromium()
browser.open_page(tempfile.mkdtemp())
# Every load as a first visit: nothing from the browser's cache.
browser.call('Network.enable')
browser.call('Network.setCacheDisabled', cacheDisabled=True)
intro, floor, twice = [], [], set()
for _ in range(7):  # interleaved
    browser.navigate(server.url + 'index.html')
    intro.append(browser.wait_for('window.korvane && korvane.firstPictureMs()'))
    twice |= set(browser.evaluate('''(() => { const seen = new Set(), again = [];
      for (const e of performance.getEntriesByType('resource')) {
        if (seen.has(e.name)) again.push(e.name); seen.add(e.name); }
      return again.join(' '); })()''').split())
    browser.navigate(server.url + 'fetch.html')
    floor.append(browser.wait_for('window.fetchedMs'))
def figure(times):
    return f'{statistics.median(times):.0f} ms (median of {", ".join(f"{t:.0f}" for t in times)})'
print(f'page start to intro on the canvas: {figure(intro)}')
print(f'a page fetching the same files: {figure(floor)}; ratio {statistics.median(intro) / statistics.median(floor):.2f}')
print(f'fetched more than once: {" ".join(sorted(twice)) or "nothing"}')
browser.navigate(server.url + 'index.html')
browser.wait_for('window.korvane && korvane.firstPictureMs()')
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
