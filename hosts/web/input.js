// Pointer events as the book's touches, and the window player's keys. Touch positions go to the
// library in canvas pixels from the upper left; the library maps them through its letterbox.
// Ids as the window player gives them: the mouse 0, fingers and pens from 1, a key's tap 1000.

const kMouse = 0;
const kKeyTouch = 1000;

// Where the book lies on a surface (Letterbox::fit in engine/render/letterbox.cpp): scaled to fit,
// centred; x, y of its upper left corner in pixels from the upper left.
export function letterbox(bookWidth, bookHeight, surfaceWidth, surfaceHeight) {
  const scale = Math.min(surfaceWidth / bookWidth, surfaceHeight / bookHeight);
  const width = Math.max(1, Math.round(bookWidth * scale));
  const height = Math.max(1, Math.round(bookHeight * scale));
  const x = Math.trunc((surfaceWidth - width) / 2);
  const y = surfaceHeight - (Math.trunc((surfaceHeight - height) / 2) + height);
  return { x, y, width, height };
}

export class Input {
  // `book` gives bookSize() and surfaceSize(); `onGesture(kind)` runs inside every touch's and
  // key's handler (the browser's user activation: sound, full screen), kind 'begin' when a touch
  // or a key begins something, 'lift' when a finger leaves, 'fullScreenKey' for F11.
  constructor(canvas, library, book, onGesture, onFullScreenKey) {
    this.canvas = canvas;
    this.library = library;
    this.book = book;
    this.onGesture = onGesture;
    this.onFullScreenKey = onFullScreenKey;
    this.touches = new Map(); // pointerId -> the book's touch id
    this.nextFinger = 1;
    this.enabled = true;

    const listen = (type, handler) => canvas.addEventListener(type, handler, { passive: false });
    listen('pointerdown', (e) => this.down(e));
    listen('pointermove', (e) => this.phase(e, 'touchMoved', false));
    listen('pointerup', (e) => this.phase(e, 'touchEnded', true));
    listen('pointercancel', (e) => this.phase(e, 'touchCancelled', true));
    listen('lostpointercapture', (e) => this.phase(e, 'touchCancelled', true));
    for (const type of ['contextmenu', 'selectstart', 'dragstart', 'gesturestart'])
      document.addEventListener(type, (e) => e.preventDefault(), { passive: false });
    window.addEventListener('keydown', (e) => this.key(e));
  }

  // A client position in the canvas's pixels.
  pixels(e) {
    const r = this.canvas.getBoundingClientRect();
    const [w, h] = this.book.surfaceSize();
    return [((e.clientX - r.left) * w) / (r.width || 1), ((e.clientY - r.top) * h) / (r.height || 1)];
  }

  down(e) {
    e.preventDefault();
    if (!this.enabled || this.touches.has(e.pointerId)) return;
    if (e.pointerType === 'mouse' && e.button !== 0) return;
    this.onGesture('begin');
    let id = kMouse;
    if (e.pointerType !== 'mouse') {
      id = this.nextFinger++;
      if (this.nextFinger >= kKeyTouch) this.nextFinger = 1;
    }
    this.touches.set(e.pointerId, id);
    try {
      this.canvas.setPointerCapture(e.pointerId);
    } catch {
      // A pointer already gone: its up or cancel follows.
    }
    const [x, y] = this.pixels(e);
    this.library.touchBegan(id, x, y);
    this.book.touched();
  }

  phase(e, entry, last) {
    const id = this.touches.get(e.pointerId);
    if (id === undefined) return;
    e.preventDefault();
    // A finger's lift, not its landing, is the gesture a browser lets start sound or full screen.
    if (e.type === 'pointerup') this.onGesture('lift');
    if (last) this.touches.delete(e.pointerId);
    const [x, y] = this.pixels(e);
    this.library[entry](id, x, y);
    this.book.touched();
  }

  // Every touch under way ends as cancelled (the page goes to the background).
  cancelAll() {
    for (const id of this.touches.values()) this.library.touchCancelled(id, 0, 0);
    this.touches.clear();
  }

  // A tap at a point of the book (its pixels from the upper left), wherever it lies on the canvas.
  tapBook(bx, by) {
    const [bookW, bookH] = this.book.bookSize();
    const [w, h] = this.book.surfaceSize();
    const box = letterbox(bookW, bookH, w, h);
    const scale = box.width / bookW;
    const x = box.x + bx * scale;
    const y = box.y + by * scale;
    this.library.touchBegan(kKeyTouch, x, y);
    this.library.touchEnded(kKeyTouch, x, y);
    this.book.touched();
  }

  key(e) {
    if (!this.enabled || e.repeat || e.altKey || e.ctrlKey || e.metaKey) return;
    const [bookW, bookH] = this.book.bookSize();
    // The arrows lie against the side edges at mid height; the home button near the upper left.
    const taps = {
      ArrowRight: [bookW - bookW / 50, bookH / 2],
      ArrowLeft: [bookW / 50, bookH / 2],
      Escape: [bookH / 18, bookH / 18],
      Home: [bookH / 18, bookH / 18],
    };
    if (e.key === 'F11') {
      e.preventDefault();
      this.onGesture('fullScreenKey');
      this.onFullScreenKey();
      return;
    }
    const at = taps[e.key];
    if (!at) return;
    e.preventDefault();
    this.onGesture('begin');
    this.tapBook(at[0], at[1]);
  }
}
