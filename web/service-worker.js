// Keeps the page and what a phone's home screen takes from it, so that it
// opens again with no network. A new page is a new version of this file,
// which the browser then installs in place of the old one and its copies.
const cacheName = "tarven-@version@";
const kept = ["./", "index.html", "manifest.webmanifest", "icon-180.png", "icon-192.png",
              "icon-512.png"];

self.addEventListener("install", (event) => {
  event.waitUntil(caches.open(cacheName)
                      .then((cache) => cache.addAll(kept))
                      .then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(caches.keys()
                      .then((names) => Promise.all(names.filter((name) => name !== cacheName)
                                                       .map((name) => caches.delete(name))))
                      .then(() => self.clients.claim()));
});

// A link's query and fragment name the same page.
self.addEventListener("fetch", (event) => {
  event.respondWith(caches.match(event.request, {ignoreSearch: true})
                        .then((copy) => copy || fetch(event.request)));
});
