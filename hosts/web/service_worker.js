// Keeps the book for reading without a network. Installing fills a cache named by this build's
// version with every file of the build, each checked against the size and SHA-256 the build wrote
// below, so a file cut short or left from another build is fetched again and never kept; a build
// that cannot be kept whole keeps nothing. Activating deletes every other cache of ours, so two
// builds never mix; requests for the build's files are answered from this build's cache alone.
// tools/web-offline.py writes kBuild when tools/web.sh builds out/web/:
// {"version": "...", "files": [{"path": "index.html", "size": N, "sha256": "..."}, ...]}.
const kBuild = null;

const kPrefix = 'talvorinda-';
// A file that arrives short or damaged this many times fails the install.
const kAttempts = 3;
const kRequestsAtOnce = 6;

const cacheName = kBuild ? kPrefix + kBuild.version : null;
const scope = self.registration.scope;
const paths = new Set(kBuild ? kBuild.files.map((f) => f.path) : []);

function hex(buffer) {
  return Array.from(new Uint8Array(buffer), (b) => b.toString(16).padStart(2, '0')).join('');
}

function urlOf(path) {
  // "fonts/Little School.ttf": each part is escaped, the slashes stay.
  return scope + path.split('/').map(encodeURIComponent).join('/');
}

// One file as this build has it, or an Error saying why not. The first try may revalidate a copy
// the browser already holds (the page has just fetched every file); a retry goes to the server.
async function fetchWhole(file) {
  let why = '';
  for (let attempt = 0; attempt < kAttempts; attempt++) {
    let response;
    try {
      response = await fetch(urlOf(file.path), { cache: attempt === 0 ? 'no-cache' : 'reload' });
    } catch (error) {
      why = `${file.path} did not arrive (${error.message})`;
      continue;
    }
    if (!response.ok) throw new Error(`${file.path} answered ${response.status}`);
    let body;
    try {
      body = await response.arrayBuffer();
    } catch (error) {
      why = `${file.path} was cut off (${error.message})`;
      continue;
    }
    if (body.byteLength !== file.size) {
      why = `${file.path} arrived with ${body.byteLength} of its ${file.size} bytes`;
      continue;
    }
    if (hex(await crypto.subtle.digest('SHA-256', body)) !== file.sha256) {
      why = `${file.path} is not this build's`;
      continue;
    }
    const type = response.headers.get('Content-Type');
    return new Response(body, { headers: type ? { 'Content-Type': type } : {} });
  }
  throw new Error(why);
}

async function fill() {
  if (!kBuild) throw new Error('service_worker.js was copied without its build (tools/web.sh writes it)');
  // A cache of this name left by an install that was cut off may hold part of the build.
  await caches.delete(cacheName);
  const cache = await caches.open(cacheName);
  const files = kBuild.files.slice();
  let failed = false;
  async function worker() {
    try {
      while (files.length && !failed) {
        const file = files.shift();
        await cache.put(urlOf(file.path), await fetchWhole(file));
      }
    } catch (error) {
      failed = true; // the others stop after their file in hand
      throw error;
    }
  }
  // Settled, all of them, before the caller may delete the cache.
  const ends = await Promise.allSettled(Array.from({ length: kRequestsAtOnce }, worker));
  const failure = ends.find((end) => end.status === 'rejected');
  if (failure) throw failure.reason;
}

// The pages of this origin say it on their console: a worker's own console is out of a reader's
// sight.
async function tell(message) {
  const pages = await self.clients.matchAll({ type: 'window', includeUncontrolled: true });
  for (const page of pages) page.postMessage({ talvorindaOffline: message });
}

self.addEventListener('install', (event) => {
  event.waitUntil(
    fill().then(
      () => self.skipWaiting(),
      async (error) => {
        await caches.delete(cacheName).catch(() => {});
        await tell(error.name === 'QuotaExceededError' ? 'the browser refused the storage' : error.message);
        throw error;
      },
    ),
  );
});

self.addEventListener('activate', (event) => {
  event.waitUntil(
    caches.keys().then((names) =>
      Promise.all(names.filter((n) => n.startsWith(kPrefix) && n !== cacheName).map((n) => caches.delete(n)))),
  );
});

// The build's file a request asks for, by its path under the scope ("" is the page), or null.
function pathOf(request) {
  if (request.method !== 'GET' || !request.url.startsWith(scope)) return null;
  let path;
  try {
    path = decodeURIComponent(new URL(request.url).pathname.slice(new URL(scope).pathname.length));
  } catch {
    return null;
  }
  if (path === '' && request.mode === 'navigate') path = 'index.html';
  return paths.has(path) ? path : null;
}

self.addEventListener('fetch', (event) => {
  const path = cacheName && pathOf(event.request);
  if (!path) return;
  // Missing only if the browser evicted the cache: then the network, as without a worker.
  event.respondWith(
    caches.match(urlOf(path), { cacheName }).then((kept) => kept ?? fetch(event.request)),
  );
});
