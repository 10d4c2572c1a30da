// The book's sound through Web Audio: the library's mix (talvorinda_audio_render) pulled at the
// context's own rate, through an AnalyserNode (window.talvorinda.analyser, for tests and meters)
// to the speakers. An AudioWorklet plays it off the page's thread from a ring the page keeps about
// 0.15 to 0.3 s ahead; where a browser has no AudioWorklet (a page not served securely) a
// ScriptProcessorNode pulls the mix on the page's thread instead.
// Browsers start sound only inside a touch or a key: the context is made while the program
// compiles (prepareAudio) and waits suspended; the reader's first touch or key (the title's first
// tap) resumes it and connects the mix (BookAudio.create), and later ones call gestured(), which
// starts a context again that the browser suspended. Hidden, the page stops pulling and the context
// sleeps; every sound holds its place in the mix until the page is shown again.

// How far ahead of the speakers the page keeps the ring at least: longer than the page's thread
// stalls while a page is built (up to 0.37 s with software GL; 0.1 s let one gap through in 33
// turns there, 0.15 s none).
const kAheadSeconds = 0.15;
const kScriptFrames = 4096;

// The first context a page makes costs its thread some 60 ms (the browser starts its sound
// output); made in the first tap, that held up the page turn the tap begins. Made ahead it waits
// suspended: a browser may say on its console that it waits for a gesture. Null without sound.
export function prepareAudio() {
  const Context = window.AudioContext || window.webkitAudioContext;
  if (!Context) {
    console.warn('talvorinda: this browser has no Web Audio; the book is read in silence');
    return null;
  }
  let context;
  try {
    context = new Context({ latencyHint: 'playback' });
  } catch (error) {
    console.warn(`talvorinda: no sound output (${error.message}); the book is read in silence`);
    return null;
  }
  // Where a browser would let it play at once, it still waits for the reader's first gesture.
  if (context.state === 'running') context.suspend().catch(() => {});
  return context;
}

export class BookAudio {
  // Inside the reader's first touch or key: the context starts now (the browser allows it only in
  // the handler itself, so before anything is awaited).
  static async create(library, context) {
    if (!context) return null;
    context.resume().catch(() => {});
    // The library's first pull hands the sound to this host: the frames before the worklet's
    // first pull must not play the narration the tap starts on the frames' simulated time,
    // where nobody hears it (a frame after a still title steps a quarter of a second).
    library.renderMix(1, context.sampleRate);
    const audio = new BookAudio(library, context);
    await audio.connect();
    return audio;
  }

  constructor(library, context) {
    this.library = library;
    this.context = context;
    this.rate = context.sampleRate;
    this.hidden = false;
    this.pulled = 0; // frames of the mix taken so far
    this.analyser = context.createAnalyser();
    this.analyser.fftSize = 2048;
    this.analyser.connect(context.destination);
  }

  async connect() {
    const c = this.context;
    if (c.audioWorklet && typeof AudioWorkletNode === 'function') {
      try {
        await c.audioWorklet.addModule('audio_worklet.js');
        const capacity = Math.ceil((kAheadSeconds * 2 * this.rate) / 128) * 128;
        this.node = new AudioWorkletNode(c, 'talvorinda-output', {
          numberOfInputs: 0,
          outputChannelCount: [2],
          processorOptions: { capacity },
        });
        this.node.port.onmessage = (e) => this.fromWorklet(e.data);
        this.kind = 'worklet';
      } catch (error) {
        console.log(`talvorinda: no audio worklet (${error.message}); the mix is pulled on the page's thread`);
      }
    }
    if (!this.node) {
      this.node = c.createScriptProcessor(kScriptFrames, 0, 2);
      this.node.onaudioprocess = (e) => {
        // A buffer asked for after its time has come is a gap (counted for report()).
        if (e.playbackTime < this.context.currentTime) this.late = (this.late ?? 0) + 1;
        this.fill(e.outputBuffer);
      };
      this.kind = 'script';
    }
    this.node.connect(this.analyser);
  }

  pull(frames) {
    this.pulled += frames;
    const mix = this.library.renderMix(frames, this.rate);
    this.onPull?.();
    return mix;
  }

  fromWorklet(data) {
    if (data.need) {
      // A request still on its way when the page was hidden is left: the worklet asks again.
      if (this.hidden) return;
      const samples = this.pull(data.need);
      this.node.port.postMessage({ samples }, [samples.buffer]);
    } else if (data.report) {
      this.reportWaiting?.(data.report);
    }
  }

  fill(buffer) {
    const left = buffer.getChannelData(0);
    const right = buffer.getChannelData(1);
    if (this.hidden) {
      left.fill(0);
      right.fill(0);
      return;
    }
    const mix = this.pull(buffer.length);
    for (let i = 0; i < buffer.length; i++) {
      left[i] = mix[i * 2];
      right[i] = mix[i * 2 + 1];
    }
  }

  // Inside a touch's or a key's handler: the browser lets the context start now.
  gestured() {
    if (!this.hidden && this.context.state === 'suspended') this.context.resume().catch(() => {});
  }

  // The page is hidden: nothing more is pulled, what is queued is ramped down, then the context
  // sleeps (after the analyser has seen the silence).
  pause() {
    if (this.hidden) return;
    this.hidden = true;
    if (this.kind === 'worklet') this.node.port.postMessage({ stop: true });
    clearTimeout(this.sleepTimer);
    this.sleepTimer = setTimeout(() => {
      if (this.hidden) this.context.suspend().catch(() => {});
    }, 200);
  }

  resume() {
    if (!this.hidden) return;
    this.hidden = false;
    clearTimeout(this.sleepTimer);
    this.context.resume().catch(() => {});
    if (this.kind === 'worklet') this.node.port.postMessage({ go: true });
  }

  // For tests and figures: the worklet's gaps so far and its ring's fill.
  report() {
    if (this.kind !== 'worklet') return Promise.resolve({ kind: this.kind, pulled: this.pulled, late: this.late ?? 0 });
    return new Promise((resolve) => {
      this.reportWaiting = (r) => resolve({ kind: this.kind, pulled: this.pulled, ...r });
      this.node.port.postMessage({ report: true });
    });
  }
}
