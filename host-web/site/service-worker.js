// The site's one service worker: every file of the site is kept in one cache
// on the first visit, and answered from it from then on, so that every page
// works offline. scripts/build-web writes the list and the version below from
// the built site; a new version replaces the old cache whole.
const SITE_FILES = [];
const SITE_VERSION = "";
const CACHE_NAME = "brelvo-site-" + SITE_VERSION;

self.addEventListener("install", (event) => {
  event.waitUntil(
    caches.open(CACHE_NAME)
      .then((cache) => cache.addAll(SITE_FILES))
      .then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(
    caches.keys()
      .then((names) => Promise.all(
        names.filter((name) => name.startsWith("brelvo-site-") && name !== CACHE_NAME)
          .map((name) => caches.delete(name))))
      .then(() => self.clients.claim()));
});

// A cached answer keeps the headers it was served with, the cross-origin
// isolation ones among them, so threads work offline too. What the site does
// not hold goes to the network as it would without this worker.
self.addEventListener("fetch", (event) => {
  if (event.request.method !== "GET") return;
  event.respondWith(
    caches.open(CACHE_NAME)
      .then((cache) => cache.match(event.request, { ignoreSearch: true }))
      .then((cached) => cached || fetch(event.request)));
});
