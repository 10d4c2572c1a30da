// The book's files, fetched into the in-memory file system under the asset root. files.json
// (written by tools/web.sh) lists them, and which of them each screen asks for (the runner's
// `files`): {"bytes": TOTAL, "files": [{"path": "menu/fondo1.png", "size": N}, ...],
// "screens": [["menu/fondo.png", ...], ...]}, screen 0 the title. The title's files come before the
// first frame; the rest follow in reading order while the book runs, and the library waits for a
// screen's files before it opens it (talvorinda_asset_coming in app/talvorinda.h).
// A file that does not come, or comes short, is said once on the console and the book goes on
// (a dropped, cut-short or stalled request is first asked for again):
// the engine shows a placeholder for a missing or broken picture and keeps silent for a sound.

// Enough requests at once to fill the line, few enough not to starve the first ones. The title's
// few files are asked for all at once, so the browser queues them while the program compiles.
const kRequestsAtOnce = 6;
const kTries = 3;
const kRetryPause = 500; // ms, longer after each try
// A request that stalls, the line open but no byte coming for this long, is given up and asked
// for again, as a dropped one is: otherwise a turn waiting for the file would wait for ever.
const kStallTime = 10_000; // ms

function urlOf(base, path) {
  // "fonts/Little School.ttf": each part is escaped, the slashes stay.
  return base + path.split('/').map(encodeURIComponent).join('/');
}

function makeFolders(FS, file) {
  const parts = file.split('/').slice(1, -1);
  let folder = '';
  for (const part of parts) {
    folder += '/' + part;
    if (!FS.analyzePath(folder).exists) FS.mkdir(folder);
  }
}

// The listing as two lists of {path, size}: the title's files, then every other file in the order
// the screens ask for them (files of no screen last).
export async function listBook() {
  const listing = await fetch('files.json', { cache: 'no-cache' });
  if (!listing.ok) throw new Error(`the list of the book's files (files.json) answered ${listing.status}`);
  const { files, screens = [] } = await listing.json();
  const byPath = new Map(files.map((f) => [f.path, f]));
  const placed = new Set();
  const take = (paths) => paths.filter((p) => byPath.has(p) && !placed.has(p) && placed.add(p)).map((p) => byPath.get(p));
  const first = take(screens[0] ?? files.map((f) => f.path));
  const later = take(screens.slice(1).flat());
  return { first, later: later.concat(take(files.map((f) => f.path))) };
}

// Writes a file that came under the asset root, making its folders.
export function writeFile(FS, root, path, bytes) {
  const target = `${root}/${path}`;
  makeFolders(FS, target);
  FS.writeFile(target, bytes);
}

// The answer to one request and its body, read as it comes; rejects once no byte came for
// kStallTime.
async function fetchWatched(url) {
  const abort = new AbortController();
  let timer = 0;
  const watch = () => {
    clearTimeout(timer);
    timer = setTimeout(() => abort.abort(new Error(`no byte came for ${kStallTime / 1000} s`)), kStallTime);
  };
  watch();
  try {
    const response = await fetch(url, { signal: abort.signal });
    if (!response.ok) return { response, bytes: null };
    const reader = response.body.getReader();
    const chunks = [];
    let length = 0;
    for (;;) {
      watch();
      const { done, value } = await reader.read();
      if (done) break;
      chunks.push(value);
      length += value.length;
    }
    const bytes = new Uint8Array(length);
    let at = 0;
    for (const chunk of chunks) {
      bytes.set(chunk, at);
      at += chunk.length;
    }
    return { response, bytes };
  } finally {
    clearTimeout(timer);
  }
}

// Fetches `files` in order, `atOnce` at a time, and resolves once each has been tried;
// onProgress(fraction) as bytes arrive, onFile(path, bytes) once a file has come, with null for one
// given up on.
export async function fetchFiles(files, { atOnce = kRequestsAtOnce, onProgress = () => {}, onFile = () => {} } = {}) {
  const total = files.reduce((sum, f) => sum + f.size, 0) || 1;
  let arrived = 0;
  let next = 0;

  // A dropped connection or a file cut short is asked for again; an answer such as 404 is final.
  async function fetchOne(file) {
    let bytes = null;
    let problem = null;
    try {
      for (let attempt = 1; attempt <= kTries; attempt++) {
        if (attempt > 1) await new Promise((resolve) => setTimeout(resolve, kRetryPause * (attempt - 1)));
        bytes = null;
        try {
          const answer = await fetchWatched(urlOf('assets/', file.path));
          if (!answer.response.ok) {
            problem = `answered ${answer.response.status}; the book goes on without it`;
            return;
          }
          bytes = answer.bytes;
          problem = bytes.length === file.size ? null
            : `arrived with ${bytes.length} of its ${file.size} bytes; the book goes on with what came`;
        } catch (error) {
          problem = `did not arrive (${error.message}); the book goes on without it`;
        }
        if (!problem) return;
      }
    } finally {
      if (problem) console.warn(`talvorinda: the book's file ${file.path} ${problem}`);
      arrived += file.size;
      onProgress(Math.min(1, arrived / total));
      onFile(file.path, bytes);
    }
  }

  async function worker() {
    while (next < files.length) await fetchOne(files[next++]);
  }
  await Promise.all(Array.from({ length: atOnce }, worker));
  onProgress(1);
}
