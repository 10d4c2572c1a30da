// The book's files, fetched before the first frame into the in-memory file system under the asset
// root, with their progress. files.json (written by tools/web.sh) lists them:
// {"bytes": TOTAL, "files": [{"path": "menu/fondo1.png", "size": N}, ...]}.
// A file that does not come, or comes short, is said once on the console and the book goes on:
// the engine shows a placeholder for a missing or broken picture and keeps silent for a sound.

// Enough requests at once to fill the line, few enough not to starve the first ones.
const kRequestsAtOnce = 6;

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

// Resolves once every listed file has been tried; onProgress(fraction) as bytes arrive.
export async function loadBook(FS, root, onProgress) {
  const listing = await fetch('files.json', { cache: 'no-cache' });
  if (!listing.ok) throw new Error(`the list of the book's files (files.json) answered ${listing.status}`);
  const { files } = await listing.json();
  const total = files.reduce((sum, f) => sum + f.size, 0) || 1;
  let arrived = 0;
  let next = 0;

  async function fetchOne(file) {
    let bytes = null;
    try {
      const response = await fetch(urlOf('assets/', file.path));
      if (!response.ok) {
        console.warn(`talvorinda: the book's file ${file.path} answered ${response.status}; the book goes on without it`);
        return;
      }
      bytes = new Uint8Array(await response.arrayBuffer());
    } catch (error) {
      console.warn(`talvorinda: the book's file ${file.path} did not arrive (${error.message}); the book goes on without it`);
      return;
    } finally {
      arrived += file.size;
      onProgress(Math.min(1, arrived / total));
    }
    if (bytes.length !== file.size)
      console.warn(`talvorinda: the book's file ${file.path} arrived with ${bytes.length} of its ${file.size} bytes; the book goes on with what came`);
    const target = `${root}/${file.path}`;
    makeFolders(FS, target);
    FS.writeFile(target, bytes);
  }

  async function worker() {
    while (next < files.length) await fetchOne(files[next++]);
  }
  await Promise.all(Array.from({ length: kRequestsAtOnce }, worker));
  onProgress(1);
}
