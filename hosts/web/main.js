// The browser host: boots the library on the page's canvas as every host boots it, then drives it
// as the library asks (talvorinda_seconds_to_next_frame): requestAnimationFrame while something
// moves, a timer until the picture next changes by itself, nothing until input when it will not.
// The title's files come first; the rest follow while the book runs, and a turn to a page whose
// files are still on their way waits with a sign over the book. The book's window size is fixed
// at start from the window's size in device pixels, as on a device; later sizes are surface
// changes, letterboxed by the library.
// window.talvorinda holds what a reader's tools and the tests reach: ready (a promise), failure,
// dump(), analyser, audio, stats (firstFrameAt: the first drawn frame, in ms since the page's
// start), allFiles and filesArrived (every file has come or been given up: true, and a promise);
// in test mode (index.html?test) run()
// instead of the frame loop.

import { BookAudio, prepareAudio } from './audio.js';
import { HostCalls } from './host_calls.js';
import { Input } from './input.js';
import { Library } from './library.js';
import { fetchFiles, listBook, writeFile } from './loader.js';
import { StoreMirror } from './store.js';
import { installTestMode } from './test_mode.js';

const kAssetRoot = '/assets';
const kStoreFile = '/store/store.json';

const canvas = document.getElementById('book');
const loading = document.getElementById('loading');
const progressBar = document.getElementById('progress');
const comingSign = document.getElementById('coming');
const query = new URLSearchParams(location.search);
const testMode = query.has('test');

let settle;
let filesCame;
const api = {
  ready: new Promise((resolve) => (settle = resolve)),
  failure: null,
  testMode,
  stats: { frames: 0, drawn: 0, firstFrameAt: null },
  allFiles: false,
  filesArrived: new Promise((resolve) => (filesCame = resolve)),
};
window.talvorinda = api;

function fail(message) {
  const failure = document.getElementById('failure');
  failure.textContent = message;
  failure.hidden = false;
  loading.hidden = true;
  canvas.hidden = true;
  api.failure = message;
  console.error(`talvorinda: ${message}`);
  settle(false);
}

function showProgress(fraction) {
  const percent = Math.round(fraction * 100);
  progressBar.style.width = `${percent}%`;
  loading.setAttribute('aria-valuenow', String(percent));
}

// The canvas's size in device pixels, so the book is sharp on a dense screen.
function cssSurfaceSize() {
  const ratio = window.devicePixelRatio || 1;
  return [
    Math.max(1, Math.round(canvas.clientWidth * ratio)),
    Math.max(1, Math.round(canvas.clientHeight * ratio)),
  ];
}

class Book {
  constructor(library, module) {
    this.library = library;
    this.module = module;
    this.surface = cssSurfaceSize();
    this.size = this.surface.slice();
    this.hidden = false;
    this.contextLost = false;
    this.raf = 0;
    this.timer = 0;
    this.last = null;
    // The context the library draws with (getContext hands back the canvas's own): a frame must
    // not reach GL between a loss and the browser's event about it.
    this.gl = canvas.getContext('webgl');
  }

  bookSize() { return this.size; }
  surfaceSize() { return this.surface; }

  async start() {
    this.store = new StoreMirror(this.module.FS, kStoreFile, () => this.library.storeWrites());
    this.store.restore();
    this.library.setStoreFile(kStoreFile);
    this.library.setPresentsOnlyChanges(true);
    // The window player's --read-along and --auto-turn SECONDS, as ?read-along&auto-turn=5.
    if (query.has('read-along')) this.library.setReadAlong(true);
    const autoTurn = Number(query.get('auto-turn'));
    if (Number.isFinite(autoTurn) && autoTurn > 0) this.library.setAutoTurn(autoTurn);
    [canvas.width, canvas.height] = this.surface;
    this.library.surfaceCreated(...this.surface);

    this.audio = null; // connected by the reader's first touch or key (below)
    this.audioAsked = false;
    api.audio = null;
    api.analyser = null;
    api.bookSize = this.size;
    api.dump = () => this.library.dump();

    this.input = new Input(canvas, this.library, this, (kind) => this.gestured(kind),
      () => this.hostCalls.toggleFullScreen());
    this.watchSize();
    this.watchVisibility();
    this.watchContext();
    this.setHidden(document.visibilityState === 'hidden');
    if (!this.hidden) this.startLoop();
  }

  // A note stays until the reader begins something new (a link's note comes with the touch's
  // beginning, so the same finger's lift leaves it).
  gestured(kind) {
    if (!this.audioAsked) this.startAudio();
    this.audio?.gestured();
    if (kind !== 'lift') this.hostCalls.clearNote();
    if (kind !== 'fullScreenKey') this.hostCalls.fullScreenIfWanted();
  }

  // Browsers let a page's sound start only inside a touch or a key, so the context made ahead
  // starts in the first one's handler.
  startAudio() {
    this.audioAsked = true;
    BookAudio.create(this.library, this.audioContext).then((audio) => {
      this.audio = audio;
      // Sound moves as it is pulled, which may bring the next change nearer.
      if (audio) audio.onPull = () => this.plan();
      api.audio = audio;
      api.analyser = audio?.analyser ?? null;
      if (this.hidden) audio?.pause();
    });
  }

  // After a touch: the store may have been written (a language chosen).
  touched() {
    this.store.sync();
    this.showComing();
    this.plan();
  }

  startLoop() {
    if (this.raf || this.hidden || this.contextLost) return;
    this.last = null;
    clearTimeout(this.timer);
    this.timer = 0;
    this.raf = requestAnimationFrame((now) => this.tick(now));
  }

  stopLoop() {
    cancelAnimationFrame(this.raf);
    this.raf = 0;
    clearTimeout(this.timer);
    this.timer = 0;
  }

  // The next frame as the library asks for it, after a frame, a touch, a resize, a pull of the
  // sound or a file's arrival: at the next display frame, after a timer, or not until input.
  plan() {
    if (this.raf || this.hidden || this.contextLost) return;
    clearTimeout(this.timer);
    this.timer = 0;
    const wait = this.library.secondsToNextFrame();
    if (wait === 0) {
      this.raf = requestAnimationFrame((now) => this.tick(now));
    } else if (wait > 0) {
      this.timer = setTimeout(() => {
        this.timer = 0;
        this.raf = requestAnimationFrame((now) => this.tick(now));
      }, wait * 1000);
    }
  }

  // A file has come (or will not): a turn waiting for it may go on.
  arrived(path) {
    this.library.assetArrived(path);
    this.plan();
  }

  // The sign that a page is coming, while a turn waits for its files.
  showComing() {
    // Written only when it changes: a write of the same value still costs the page a style pass.
    const waiting = this.library.waitingForAssets();
    if (comingSign.hidden === waiting) comingSign.hidden = !waiting;
  }

  tick(now) {
    this.raf = 0;
    if (this.gl?.isContextLost()) {
      this.lostContext();
      return;
    }
    // The real time since the last frame, however long the page slept: the library bounds the
    // step by the wait it announced.
    const seconds = this.last === null ? 1 / 60 : Math.max((now - this.last) / 1000, 0);
    this.last = now;
    api.stats.frames++;
    if (this.library.frame(seconds) && api.stats.drawn++ === 0) api.stats.firstFrameAt = performance.now();
    this.store.sync();
    this.showComing();
    // Asked after the frame: a frame that throws stops the loop instead of repeating its error.
    this.plan();
  }

  resized(width, height) {
    if (width === this.surface[0] && height === this.surface[1]) return;
    this.surface = [width, height];
    // A new size clears the canvas: the picture is drawn again before the browser shows it.
    [canvas.width, canvas.height] = this.surface;
    this.library.surfaceChanged(width, height);
    if (!this.contextLost && !this.gl?.isContextLost()) this.library.draw();
    this.plan();
  }

  // Measured as at start (CSS size times devicePixelRatio), so the first surface and later ones
  // agree; a zoom that changes the ratio changes the CSS size too, which the observer sees.
  watchSize() {
    const follow = () => this.resized(...cssSurfaceSize());
    if (typeof ResizeObserver === 'function') new ResizeObserver(follow).observe(canvas);
    else window.addEventListener('resize', follow);
    // A window moved to a screen of another density keeps its CSS size.
    const watchRatio = () => {
      const query = window.matchMedia?.(`(resolution: ${window.devicePixelRatio || 1}dppx)`);
      query?.addEventListener('change', () => {
        follow();
        watchRatio();
      }, { once: true });
    };
    watchRatio();
  }

  setHidden(hidden) {
    if (hidden === this.hidden) return;
    this.hidden = hidden;
    if (hidden) {
      this.input.cancelAll();
      this.stopLoop();
      this.library.pause();
      this.audio?.pause();
      this.store.sync();
    } else {
      this.audio?.resume();
      this.library.resume();
      this.startLoop();
    }
  }

  watchVisibility() {
    document.addEventListener('visibilitychange', () => this.setHidden(document.visibilityState === 'hidden'));
    window.addEventListener('pagehide', () => this.setHidden(true));
    window.addEventListener('pageshow', () => this.setHidden(document.visibilityState === 'hidden'));
  }

  lostContext() {
    if (this.contextLost) return;
    this.contextLost = true;
    this.stopLoop();
    console.log('talvorinda: the WebGL context was lost; waiting for the browser to give it back');
  }

  // A lost context (a GPU reset, too many pages open) is waited out, then every GL object is made
  // again on the new one, as after a phone's new surface.
  watchContext() {
    canvas.addEventListener('webglcontextlost', (e) => {
      e.preventDefault();
      this.lostContext();
    });
    canvas.addEventListener('webglcontextrestored', () => {
      if (!this.library.glBegin('#book')) {
        fail('The browser gave the book no WebGL after losing it. Reloading the page may help.');
        return;
      }
      this.contextLost = false;
      this.library.surfaceCreated(...this.surface);
      this.startLoop();
    });
  }
}

async function start() {
  if (typeof WebAssembly !== 'object' || typeof createTalvorinda !== 'function') {
    fail('This browser cannot run the book: it has no WebAssembly, or talvorinda.js did not load.');
    return;
  }
  // The title's files come while the program compiles (in test mode, as in the runner, every file).
  const first = new Map();
  const listing = listBook();
  const firstFiles = listing.then((l) => {
    const files = testMode ? l.first.concat(l.later) : l.first;
    return fetchFiles(files, {
      atOnce: testMode ? undefined : files.length,
      onProgress: showProgress,
      onFile: (path, bytes) => first.set(path, bytes),
    });
  });
  firstFiles.catch(() => {}); // said below, once the page can say it
  const hostCalls = new HostCalls(document.getElementById('note'));
  // While the program compiles the page's thread mostly waits: the sound's context is made then.
  const audioContext = testMode ? null : prepareAudio();
  let module;
  try {
    module = await createTalvorinda({ onHostCall: (name, language, code) => hostCalls.handle(name, language, code) });
  } catch (error) {
    fail(`The book's program did not start (${error.message ?? error}).`);
    return;
  }
  const library = new Library(module);
  [canvas.width, canvas.height] = cssSurfaceSize();
  if (!library.glBegin('#book')) {
    fail('This book needs WebGL, which this browser does not have or has switched off. ' +
      'Another browser may show it, or this one with its graphics acceleration switched on.');
    return;
  }
  let later;
  try {
    later = testMode ? [] : (await listing).later;
    await firstFiles;
  } catch (error) {
    fail(`The book's files did not load: ${error.message}.`);
    return;
  }
  for (const [path, bytes] of first) if (bytes) writeFile(module.FS, kAssetRoot, path, bytes);
  first.clear();
  library.setAssetRoot(kAssetRoot);
  for (const file of later) library.assetComing(file.path);
  loading.hidden = true;
  if (testMode) {
    installTestMode(api, library);
    api.allFiles = true;
    filesCame();
    settle(true);
    return;
  }
  const book = new Book(library, module);
  book.hostCalls = hostCalls;
  book.audioContext = audioContext;
  await book.start();
  settle(true);
  // The rest in reading order, while the reader looks at the title.
  fetchFiles(later, {
    onFile: (path, bytes) => {
      if (bytes) writeFile(module.FS, kAssetRoot, path, bytes);
      book.arrived(path);
    },
  }).then(() => {
    api.allFiles = true;
    filesCame();
  });
}

// Whatever else stops the start is said on the page, not left as a blank canvas.
start().catch((error) => fail(`The book stopped while starting (${error?.message ?? error}).`));
