// The page's service worker: it keeps every file of the page, so that a visit without network
// shows the demo with its music. tools/build-web.sh writes before these lines `cacheVersion`
// (the version and a digest of the files, so that every new build is an update) and `files`
// (every file of the page, relative to this one). The folder's own address is kept too where
// the host serves index.html for it.

// Caches belong to the whole site; a name of this folder's own leaves other folders' alone.
const cachePrefix = `kurvolino ${self.registration.scope} `;
const cacheName = cachePrefix + cacheVersion;

self.addEventListener("install", (event) => {
    event.waitUntil(caches.open(cacheName).then((cache) =>
        cache.addAll(files).then(() => cache.add("./").catch(() => {}))));
});

// Once this version takes over, the files of the one before it go.
self.addEventListener("activate", (event) => {
    event.waitUntil(caches.keys().then((names) => Promise.all(names
        .filter((name) => name.startsWith(cachePrefix) && name !== cacheName)
        .map((name) => caches.delete(name)))));
});

// The kept files first, whatever the query (`?seed=1` is the same page); the network for the
// rest.
self.addEventListener("fetch", (event) => {
    if (event.request.method !== "GET") {
        return;
    }
    event.respondWith(caches.match(event.request, { cacheName, ignoreSearch: true })
        .then((kept) => kept ?? fetch(event.request)));
});
