// The library's entries (app/talvorinda.h and the web glue) as plain JS calls on the module that
// createTalvorinda() made. Every other file of the page reaches the book through this one.

export class Library {
  constructor(module) {
    this.module = module;
    this.mixBuffer = 0;
    this.mixFrames = 0;
  }

  // 1 with a WebGL 1 context current on the canvas, 0 without WebGL.
  glBegin(selector) {
    return this.module.ccall('talvorinda_web_gl_begin', 'number', ['string'], [selector]) === 1;
  }

  setAssetRoot(folder) { this.module.ccall('talvorinda_set_asset_root', null, ['string'], [folder]); }
  setStoreFile(file) { this.module.ccall('talvorinda_set_store_file', null, ['string'], [file]); }
  setPresentsOnlyChanges(on) { this.module._talvorinda_set_presents_only_changes(on ? 1 : 0); }
  setReadAlong(on) { this.module._talvorinda_set_read_along(on ? 1 : 0); }
  setAutoTurn(seconds) { this.module._talvorinda_set_auto_turn(seconds); }

  surfaceCreated(width, height) { this.module._talvorinda_surface_created(width, height); }
  surfaceChanged(width, height) { this.module._talvorinda_surface_changed(width, height); }
  // True when the picture changed (and was drawn).
  frame(seconds) { return this.module._talvorinda_frame(seconds) === 1; }
  draw() { this.module._talvorinda_draw(); }
  // 0: a frame is due now; > 0: nothing changes for that many seconds; < 0: not until input.
  secondsToNextFrame() { return this.module._talvorinda_seconds_to_next_frame(); }

  // Files on their way (asset paths): a screen that needs one waits for it.
  assetComing(path) { this.module.ccall('talvorinda_asset_coming', null, ['string'], [path]); }
  assetArrived(path) { this.module.ccall('talvorinda_asset_arrived', null, ['string'], [path]); }
  waitingForAssets() { return this.module._talvorinda_waiting_for_assets() === 1; }
  // How many times the store's file has been replaced.
  storeWrites() { return this.module._talvorinda_web_store_writes(); }

  touchBegan(id, x, y) { this.module._talvorinda_touch_began(id, x, y); }
  touchMoved(id, x, y) { this.module._talvorinda_touch_moved(id, x, y); }
  touchEnded(id, x, y) { this.module._talvorinda_touch_ended(id, x, y); }
  touchCancelled(id, x, y) { this.module._talvorinda_touch_cancelled(id, x, y); }

  pause() { this.module._talvorinda_pause(); }
  resume() { this.module._talvorinda_resume(); }

  // `frames` frames of the mix at `sampleRate` as interleaved stereo floats in [-1, 1).
  renderMix(frames, sampleRate) {
    const m = this.module;
    if (frames > this.mixFrames) {
      if (this.mixBuffer) m._free(this.mixBuffer);
      this.mixBuffer = m._malloc(frames * 4);
      this.mixFrames = frames;
    }
    const written = m._talvorinda_audio_render(this.mixBuffer, frames, sampleRate);
    const out = new Float32Array(frames * 2);
    // The heap may have grown during the call: its view is taken afterwards.
    const pcm = m.HEAP16.subarray(this.mixBuffer >> 1, (this.mixBuffer >> 1) + written * 2);
    for (let i = 0; i < pcm.length; i++) out[i] = pcm[i] / 32768;
    return out;
  }

  // Test mode: a script of the runner's commands from a fresh start of the book.
  runScript(script, width, height) {
    if (!this.module._talvorinda_web_run_options(width, height))
      return { error: `a run's size must be 1 to 16384 pixels a side, not ${width}x${height}` };
    const answer = this.module.ccall('talvorinda_web_run', 'number', ['string'], [script]);
    return JSON.parse(this.module.UTF8ToString(answer));
  }

  dump() {
    return JSON.parse(this.module.UTF8ToString(this.module._talvorinda_web_dump()));
  }
}
