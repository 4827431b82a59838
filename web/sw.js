// Keeps a copy of every file of one build so the game starts without a network. A new build
// changes this file (its version below), so the browser installs the new worker, which fetches
// the new files into a fresh cache and drops the old one. On a first visit the page has put
// what it downloaded into the cache already, so only the rest is fetched.
"use strict";

const VERSION = "@VERSION@";
const FILES = @FILES@;
const CACHE = "rollway-" + VERSION;

self.addEventListener("install", (event) => {
  event.waitUntil(
    caches.open(CACHE)
      .then(async (cache) => {
        const missing = [];
        for (const file of FILES) {
          if (!(await cache.match(file))) missing.push(file);
        }
        // The versioned files may come from the browser's cache; the page and worker are checked.
        await cache.addAll(missing.map((file) => new Request(file, { cache: file.includes("?v=") ? "default" : "no-cache" })));
      })
      .then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(
    caches.keys()
      .then((keys) => Promise.all(
        keys.filter((key) => key.startsWith("rollway-") && key !== CACHE).map((key) => caches.delete(key))))
      .then(() => self.clients.claim()));
});

self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET" || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(
    caches.open(CACHE).then(async (cache) => {
      // The page itself is the same whatever its query (?seed=3).
      const key = request.mode === "navigate" ? "./" : request;
      const cached = await cache.match(key, { ignoreSearch: true });
      return cached || fetch(request);
    }));
});
