// The book's key-value store kept across reloads and browser restarts: the library reads and
// writes its file in the in-memory file system, and this mirror copies the file into the browser's
// localStorage whenever it changed. Before the first surface the saved copy is put back.
// Storage the browser refuses (a private window, a full quota, a blocked site) leaves the book
// running on the in-memory store alone, said once on the console.

const kKey = 'talvorinda.store';

export class StoreMirror {
  // writes(): how many times the library has replaced the file; the file is looked at only when
  // that moved (a look costs a path lookup, on every frame).
  constructor(FS, file, writes = () => NaN) {
    this.FS = FS;
    this.file = file;
    this.writes = writes;
    this.writesSeen = 0;
    this.seen = '';
    this.refused = false;
    this.storage = null;
    try {
      this.storage = window.localStorage;
    } catch (error) {
      this.refuse(error);
    }
  }

  refuse(error) {
    if (this.refused) return;
    this.refused = true;
    this.storage = null;
    console.warn(`talvorinda: this browser keeps nothing for the book (${error.name}); choices last until the page closes`);
  }

  // The file's identity: the store replaces it by a rename, which makes a new node.
  stamp() {
    try {
      const s = this.FS.stat(this.file);
      return `${s.ino}:${+s.mtime}:${s.size}`;
    } catch {
      return '';
    }
  }

  // Before the first surface: the saved copy becomes the store's file.
  restore() {
    const folder = this.file.slice(0, this.file.lastIndexOf('/'));
    if (folder && !this.FS.analyzePath(folder).exists) this.FS.mkdir(folder);
    let saved = null;
    try {
      saved = this.storage ? this.storage.getItem(kKey) : null;
    } catch (error) {
      this.refuse(error);
    }
    if (saved !== null) this.FS.writeFile(this.file, saved);
    this.seen = this.stamp();
  }

  // Cheap enough for every frame: a look at the file's node only after the library wrote it, a
  // copy only when it changed.
  sync() {
    const writes = this.writes();
    if (writes === this.writesSeen) return;
    this.writesSeen = writes;
    const now = this.stamp();
    if (now === this.seen) return;
    this.seen = now;
    if (!this.storage || !now) return;
    try {
      this.storage.setItem(kKey, this.FS.readFile(this.file, { encoding: 'utf8' }));
    } catch (error) {
      this.refuse(error);
    }
  }
}
