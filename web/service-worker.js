// Keeps the page and what a phone's home screen takes from it, so that it
// opens again with no network. A new build of any of them is a new version
// of this file, which the browser then installs in place of the old one and
// its copies.
const cacheName = "tarven-@version@";
const kept = ["./", "index.html", "manifest.webmanifest", "icon-180.png", "icon-192.png",
              "icon-512.png"];

// Each file from the host itself: a host that sends no Cache-Control lets
// the browser's HTTP cache count an old file fresh for days, and the new
// version would keep the old page.
self.addEventListener("install", (event) => {
  event.waitUntil(caches.open(cacheName)
                      .then((cache) => cache.addAll(
                                kept.map((file) => new Request(file, {cache: "reload"}))))
                      .then(() => self.skipWaiting()));
});

// The old versions' copies go; another page of the same host keeps its own.
self.addEventListener("activate", (event) => {
  event.waitUntil(caches.keys()
                      .then((names) => Promise.all(
                                names.filter((name) => name.startsWith("tarven-") &&
                                                       name !== cacheName)
                                    .map((name) => caches.delete(name))))
                      .then(() => self.clients.claim()));
});

// A link's query and fragment name the same page. Only this version's
// copies: while a new version installs, the old one's are still there.
self.addEventListener("fetch", (event) => {
  event.respondWith(caches.open(cacheName)
                        .then((cache) => cache.match(event.request, {ignoreSearch: true}))
                        .then((copy) => copy || fetch(event.request)));
});
