// On a web host, a service worker keeps the page for use with no network.
if ("serviceWorker" in navigator) {
  navigator.serviceWorker.register("service-worker.js");
}
