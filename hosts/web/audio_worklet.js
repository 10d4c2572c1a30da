// The audio thread's half of the book's sound: plays the mix the page's thread renders, from a
// ring of interleaved stereo samples, and asks for more while it is still half full, so a long
// frame on the page's thread (a page being built) does not leave a gap. Loaded by audio.js.

class BookOutput extends AudioWorkletProcessor {
  constructor(options) {
    super();
    const { capacity } = options.processorOptions;
    this.capacity = capacity;
    this.ring = new Float32Array(capacity * 2);
    this.read = 0;
    this.fill = 0;
    this.asked = false;
    this.started = false; // samples have come since the last stop: an empty ring now is a gap
    this.underruns = 0; // gaps heard: the ring ran dry in the middle of a sound
    this.lastLevel = 0;
    this.fadeOut = 0; // samples of the ramp down after a stop, of fadeOutFrom
    this.fadeOutFrom = 1;
    this.fadeIn = 0; // samples of a short ramp still to apply, after a stop or a gap
    this.port.onmessage = (e) => this.message(e.data);
  }

  message(data) {
    if (data.samples) {
      this.push(data.samples);
      this.asked = false;
    } else if (data.stop) {
      // The page is hidden: what is queued is dropped, after a ramp down of what plays now.
      this.fadeOutFrom = Math.min(this.fill, 256);
      this.fill = this.fadeOutFrom;
      this.fadeOut = this.fadeOutFrom;
      this.started = false;
      this.asked = true; // nothing more is asked for until the page says it is back
    } else if (data.go) {
      this.asked = false;
    } else if (data.report) {
      this.port.postMessage({ report: { underruns: this.underruns, fill: this.fill } });
    }
  }

  push(samples) {
    const frames = Math.min(samples.length / 2, this.capacity - this.fill);
    let write = (this.read + this.fill) % this.capacity;
    if (this.fill === 0) this.fadeIn = 128;
    for (let i = 0; i < frames; i++) {
      this.ring[write * 2] = samples[i * 2];
      this.ring[write * 2 + 1] = samples[i * 2 + 1];
      write = (write + 1) % this.capacity;
    }
    this.fill += frames;
    if (frames > 0) this.started = true;
  }

  process(_inputs, outputs) {
    const out = outputs[0];
    const left = out[0];
    const right = out[1] ?? out[0];
    const n = left.length;
    for (let i = 0; i < n; i++) {
      if (this.fill === 0) {
        left[i] = right[i] = 0;
        continue;
      }
      let gain = 1;
      if (this.fadeOut > 0) gain = --this.fadeOut / this.fadeOutFrom;
      if (this.fadeIn > 0) gain *= 1 - --this.fadeIn / 128;
      left[i] = this.ring[this.read * 2] * gain;
      right[i] = this.ring[this.read * 2 + 1] * gain;
      this.lastLevel = Math.abs(left[i]) + Math.abs(right[i]);
      this.read = (this.read + 1) % this.capacity;
      this.fill--;
    }
    // A gap is heard only when the ring ran dry in the middle of a sound.
    if (this.fill === 0 && this.started) {
      if (this.lastLevel > 1e-4) this.underruns++;
      this.started = false;
    }
    if (!this.asked && this.fill < this.capacity / 2) {
      this.asked = true;
      this.port.postMessage({ need: this.capacity - this.fill });
    }
    return true;
  }
}

registerProcessor('talvorinda-output', BookOutput);
