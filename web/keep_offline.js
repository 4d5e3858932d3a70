// On a web host, a service worker keeps the page for use with no network.
// Where it cannot, a line beside the decoder says so; a page opened from a
// file needs no keeping.
(() => {
  const thisVersion = "tarven-@version@";
  const note = (id, text) => {
    const line = document.createElement("p");
    line.id = id;
    line.className = "note";
    line.textContent = text;
    return line;
  };
  const notKept = (why) =>
    element("fields").before(note("not-kept", `Not kept for use offline here: ${why}.`));
  // The worker's copies are the only ones of tarven's left once it is
  // activated.
  const activated = (worker) => new Promise((resolve) => {
    const check = () => {
      if (worker.state === "activated") {
        resolve();
      }
    };
    worker.addEventListener("statechange", check);
    check();
  });
  // A newer version that takes charge while this page is open has kept
  // its own copy, which a reload opens.
  const sayWhenNewerKept = () => {
    activated(navigator.serviceWorker.controller)
        .then(() => caches.keys())
        .then((names) => names.filter((name) => name.startsWith("tarven-")))
        .then((kept) => {
          if (kept.length > 0 && !kept.includes(thisVersion) && !element("newer")) {
            element("version").after(note(
                "newer", "A newer version has been kept: reload the page, or close it and " +
                             "open it again, to have it."));
          }
        });
  };
  const refused = () => notKept("this browser keeps no copy");
  if (location.protocol === "file:") {
    return;
  }
  if (!window.isSecureContext) {
    notKept("that needs HTTPS");
  } else if (!("serviceWorker" in navigator)) {
    refused();
  } else {
    navigator.serviceWorker.register("service-worker.js").catch(refused);
    navigator.serviceWorker.addEventListener("controllerchange", sayWhenNewerKept);
  }
})();
