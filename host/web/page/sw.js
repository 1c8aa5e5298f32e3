// The magazine's service worker. Every file of the site is asked of the network first and the
// answer kept; when the network fails, the kept answer is served, so that the magazine works
// offline after one visit. A file it has never seen (a new issue's folder) needs the network,
// and a file changed on the server (a new issue at the same address) comes fresh while online.
'use strict';

const CACHE = 'korvane';

self.addEventListener('install', () => self.skipWaiting());
self.addEventListener('activate', (event) => event.waitUntil(self.clients.claim()));

// The page names the files its visit loaded before this worker saw them (the first visit): they
// are kept too, from the browser's own cache where it has them.
self.addEventListener('message', (event) => {
  const urls = event.data && Array.isArray(event.data.keep) ? event.data.keep : [];
  const ours = urls.filter((url) => typeof url === 'string' && new URL(url).origin === self.location.origin);
  event.waitUntil(caches.open(CACHE).then((cache) => Promise.all(ours.map(async (url) => {
    if (await cache.match(url)) return;
    await cache.add(new Request(url, {cache: 'force-cache'})).catch(() => {});
  }))).then(() => event.source && event.source.postMessage({kept: true})));
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  if (request.cache === 'no-store') return;  // asked fresh each time (?follow=): nothing to keep
  event.respondWith(fetch(request).then((response) => {
    if (response.ok) {
      const copy = response.clone();
      event.waitUntil(caches.open(CACHE).then((cache) => cache.put(request, copy)));
    }
    return response;
  }, async () => {
    // The page's own settings are in its address's query: any kept copy of the page will do.
    const kept = await caches.match(request, {ignoreSearch: request.mode === 'navigate'});
    return kept || Response.error();
  }));
});
