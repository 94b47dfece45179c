// What every page of the site shares: the one service worker that keeps the
// whole site for offline use. A page imports this module once.
export function keepSiteOffline() {
  if (!("serviceWorker" in navigator)) return Promise.resolve(null);
  return navigator.serviceWorker.register("service-worker.js", { scope: "./" })
    .then(() => navigator.serviceWorker.ready)
    .catch((error) => {
      console.warn("the site will not work offline: " + error.message);
      return null;
    });
}

// The module file of a worker's wasm build: the threaded one where the page
// is cross-origin isolated (shared memory is only there), else the one-thread
// build, which makes the same results.
export function moduleScript(name) {
  return self.crossOriginIsolated ? name + ".js" : name + "-single.js";
}
