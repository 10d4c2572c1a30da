// Keeps the book for reading without a network: registers service_worker.js once the book has
// started and its files have come (so its downloads never slow the reader's pages) and asks on
// each later visit whether a new build is out. Where the book cannot be kept (no service worker on a page not
// served securely, storage refused, a file that never arrives whole) it reads online as before,
// and the console says so in one line.
// A new build takes over the page it finds: a page nobody has touched yet reloads, so it never
// runs on files of two builds (the sound's worklet comes at the first touch); a page being read
// has every file it needs and goes on, and the new build opens on the next visit.

const api = window.talvorinda;
let said = false;

function notKept(why) {
  if (said) return;
  said = true;
  console.warn(`talvorinda: the book is not kept for reading offline (${why}); it reads online as before`);
}

// Said by the worker itself when it can say why; otherwise a moment after it gave up.
function watch(worker) {
  if (!worker) return;
  let installed = false;
  worker.addEventListener('statechange', () => {
    if (worker.state !== 'installing' && worker.state !== 'redundant') installed = true;
    if (worker.state === 'redundant' && !installed) setTimeout(() => notKept('its service worker did not install'), 1000);
  });
}

async function keep(workers) {
  const updating = workers.controller !== null;
  let touched = false;
  for (const kind of ['pointerdown', 'keydown'])
    window.addEventListener(kind, () => (touched = true), { capture: true, passive: true, once: true });
  workers.addEventListener('message', (event) => {
    if (event.data?.talvorindaOffline) notKept(event.data.talvorindaOffline);
  });
  workers.startMessages();
  workers.addEventListener('controllerchange', () => {
    if (!updating) return;
    if (!touched) location.reload();
    else console.log('talvorinda: a new build of the book is kept for reading offline; it opens on the next visit');
  });
  if (!(await api.ready)) return;
  // After the book's own files, which come in reading order: on a slow line the worker's copy
  // would share it with the pages the reader is turning to.
  await api.filesArrived;
  let registration;
  try {
    registration = await workers.register('service_worker.js', { updateViaCache: 'none' });
  } catch (error) {
    notKept(`${error.name}: ${error.message}`);
    return;
  }
  registration.addEventListener('updatefound', () => watch(registration.installing));
  watch(registration.installing);
  // Without a network this fails, as it should: the kept build reads on.
  if (updating) registration.update().catch(() => {});
}

// The test mode compares the book with the runner, fresh each time: nothing is kept for it.
if (api && !api.testMode) {
  if (navigator.serviceWorker) keep(navigator.serviceWorker);
  else notKept('this browser has no service worker for a page that is not served over https');
}
