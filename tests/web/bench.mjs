// The web book's figures, for tools/web.sh --bench (a benchmark, not a test: it fails on nothing
// slow). One line per figure on standard output:
//   web first-frame MS BYTES           navigation to the title's first drawn frame, on an empty
//                                      cache, and the bytes that had arrived by then
//   web turn N WORST MEDIAN RATIO      each turn forward to page N (1 from the title)
//   web turn-back N WORST MEDIAN RATIO each turn back to page N (0 is the title)
//   web frame-work MS runner MS ratio R  the library's median work per turn frame here and in the
//                                      native runner, on the same turns
//   web turn-precompiled 1 WORST MEDIAN RATIO  the first turn again, in a browser that compiled
//                                      the whole library as it loaded (see firstTurnPrecompiled)
// A turn frame's figure is the page's thread's time inside the library: the frame call, plus the
// touch that started the turn in the first one (that touch builds the next screen). That is what
// holds up the page's thread (its input, the sound's pulls). rAF intervals here are mostly
// SwiftShader drawing the page curl in software (some 50 to 80 ms a frame at 1280x800 on this
// machine; a tablet's GPU does it in a fraction of that), so they are printed apart, as
// `web turn-interval N WORST MEDIAN` (forward turns), and are not the goal's figure. What holds
// up the page's thread outside the library shows in `web turn-long-tasks COUNT LONGEST`: the
// browser's long tasks (over 50 ms) from the touch to the end of each turn, over all turns.
// frame-work is the median over the frames of the stays on each page (the title and every page,
// between the turns, once the pictures ahead are decoded). The runner's --frame-times draws every
// frame and counts up to glFinish; so for that last second of each stay the page draws every frame
// too (not only those that change) and counts each until its drawing is done (a pixel read back:
// Chromium's finish() does not wait): both then hold update, batching and drawing of the same
// frames, though drawn by different software rasterisers (SwiftShader here, llvmpipe there). Turn
// frames are left out of it: there the rasterisers spend most of the frame on the page curl.
// Environment: TALVORINDA_WEB_ROOT (another built folder), TALVORINDA_RUN (another runner),
// CHROMIUM, BENCH_DETAIL=1 (every turn's frames on standard error).
import { execFile } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { bookPage, eventually, launch, sleep, waitForScene } from './support/browser.mjs';
import { projectRoot, runnerPath } from './support/runner.mjs';
import { serve } from './support/server.mjs';

const root = process.env.TALVORINDA_WEB_ROOT ?? path.join(projectRoot, 'out/web');
const detail = process.env.BENCH_DETAIL === '1';
const kPages = 28;
const kSize = [1280, 800];
// A reader's stay on a page before turning: at least this, and until the decodes of the screens
// one step away are done (at most kLongestStay).
const kShortestStay = 1500;
const kLongestStay = 10_000;
const kSettledStay = 1000;
// The last of a stay, as a reader's still page: only the frames that change are drawn, and the
// idle ticks make the turn from it ready, which a turn begun at once after the frames drawn every
// one would find undone.
const kStillStay = 500;
const kFirstFrameRuns = 3;

// Put into the page before its scripts run: wraps the module factory so that the library's frame
// and touch calls are timed, without changing the page.
function probe() {
  const p = { frames: [], touchMs: 0, longTasks: [], firstDrawn: null, finish: false };
  window.__bench = p;
  try {
    new PerformanceObserver((list) => {
      for (const e of list.getEntries()) p.longTasks.push([e.startTime, e.duration]);
    }).observe({ type: 'longtask', buffered: true });
  } catch {
    // no long-task timing in this browser
  }
  // The module's export stubs put the raw export in their own place on their first call: a
  // property whose setter takes the new function keeps the timing around it.
  const around = (m, name, wrap) => {
    let inner = m[name];
    if (typeof inner !== 'function') return;
    const outer = wrap((...args) => inner(...args));
    Object.defineProperty(m, name, { configurable: true, get: () => outer, set: (f) => { inner = f; } });
  };
  const instrument = (m) => {
    p.module = m;
    let gl = null;
    const pixel = new Uint8Array(4);
    around(m, '_talvorinda_frame', (frame) => (seconds) => {
      const t0 = performance.now();
      const drawn = frame(seconds);
      const t1 = performance.now();
      let t2 = t1;
      if (p.finish) {
        gl ??= document.getElementById('book')?.getContext('webgl');
        // Chromium's finish() does not wait for the GPU; a pixel read back does.
        gl?.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, pixel);
        t2 = performance.now();
      }
      // [start, work, work with the drawing done, step, drawn, whether that was waited for, touches]
      p.frames.push([t0, t1 - t0 + p.touchMs, t2 - t0 + p.touchMs, seconds, drawn, p.finish, p.touchMs]);
      p.touchMs = 0;
      if (drawn && p.firstDrawn === null) p.firstDrawn = t1;
      return drawn;
    });
    for (const name of ['_talvorinda_touch_began', '_talvorinda_touch_moved', '_talvorinda_touch_ended',
      '_talvorinda_touch_cancelled'])
      around(m, name, (call) => (...args) => {
        const t0 = performance.now();
        const result = call(...args);
        p.touchMs += performance.now() - t0;
        return result;
      });
  };
  let factory;
  Object.defineProperty(window, 'createTalvorinda', {
    configurable: true,
    get: () => factory,
    set: (original) => {
      factory = async (...args) => {
        const m = await original(...args);
        instrument(m);
        return m;
      };
    },
  });
}

const median = (values) => {
  const v = [...values].sort((a, b) => a - b);
  return v.length ? v[v.length >> 1] : NaN;
};
const fixed = (x) => (Number.isFinite(x) ? x.toFixed(2) : 'nan');

async function instrumentedPage(browser) {
  const page = await bookPage(browser, { width: kSize[0], height: kSize[1], hasTouch: false });
  await page.evaluateOnNewDocument(probe);
  return page;
}

// Navigation to the first drawn frame, and the bytes that had arrived then (the DevTools
// protocol's loadingFinished of each response, headers included), in a context of its own.
async function firstFrame(browser, url) {
  const context = await browser.createBrowserContext();
  try {
    const page = await instrumentedPage(context);
    const cdp = await page.createCDPSession();
    await cdp.send('Network.enable');
    await cdp.send('Network.setCacheDisabled', { cacheDisabled: true });
    let start = null;
    const finished = [];
    cdp.on('Network.requestWillBeSent', (e) => {
      if (start === null && e.type === 'Document') start = e.timestamp;
    });
    cdp.on('Network.loadingFinished', (e) => finished.push([e.timestamp, e.encodedDataLength]));
    await page.goto(url, { waitUntil: 'domcontentloaded' });
    const ms = await eventually(() => page.evaluate(() => window.__bench.firstDrawn), (v) => v !== null,
      { timeout: 120_000, every: 20, what: 'the first frame' });
    const scene = await page.evaluate(() => window.talvorinda.dump().scene);
    if (scene !== 'MenuScene') throw new Error(`the first frame showed ${scene}, not the title`);
    const until = start + ms / 1000;
    const bytes = finished.filter(([t]) => t <= until).reduce((sum, [, b]) => sum + b, 0);
    await page.close();
    return { ms, bytes };
  } finally {
    await context.close();
  }
}

const takeFrames = (page) => page.evaluate(() => {
  const p = window.__bench;
  const out = { frames: p.frames, longTasks: p.longTasks };
  p.frames = [];
  p.longTasks = [];
  return out;
});

// Stays until the screens one step away are decoded (or kLongestStay), at least kShortestStay, then
// a second more with every frame drawn and waited for (for frame-work), and kStillStay still.
async function stay(page) {
  const start = Date.now();
  while (Date.now() - start < kLongestStay) {
    const { textures } = await page.evaluate(() => window.talvorinda.dump());
    if (textures.pending === 0) break;
    await sleep(100);
  }
  const decoded = Date.now() - start;
  const drawEveryFrame = (on) => page.evaluate((every) => {
    window.__bench.finish = every;
    window.__bench.module._talvorinda_set_presents_only_changes(every ? 0 : 1);
  }, on);
  await drawEveryFrame(true);
  await sleep(Math.max(kShortestStay - decoded, kSettledStay));
  await drawEveryFrame(false);
  await sleep(kStillStay);
  if (detail) console.error(`decoded ahead in ${decoded} ms`);
}

// One turn: `act` touches or presses, and the turn's frames are those of its transition: from the
// one it began in (found back from the first dump that shows it, by the progress it had then: a
// turn may wait for its page's files first) until the book's clock has passed its duration (the
// library advances it by each frame's step, cut as the host cuts it). The touch's own work falls
// in the first of them unless the turn waited.
async function turn(page, act, target, stays) {
  const before = await takeFrames(page);
  stays?.push(...before.frames.filter((f) => f[5]).map((f) => f[2]));
  await act();
  const seen = await eventually(() => page.evaluate(() => ({
    transition: window.talvorinda.dump().transition, count: window.__bench.frames.length,
  })), (v) => v.transition !== null, { every: 5, what: `the turn to ${target}` });
  await waitForScene(page, target, { timeout: 60_000 });
  const { frames, longTasks } = await takeFrames(page);
  const step = (f) => Math.min(f[3], 0.25);
  const { duration, progress } = seen.transition;
  let first = seen.count;
  for (let back = 0; first > 0 && back < progress * duration - 1e-6;) back += step(frames[--first]);
  const turnFrames = [];
  let clock = 0;
  for (const f of frames.slice(first)) {
    turnFrames.push(f);
    clock += step(f);
    if (clock >= duration - 1e-6) break;
  }
  const work = turnFrames.map((f) => f[1]);
  const worst = Math.max(...work);
  const med = median(work);
  const intervals = turnFrames.slice(1).map((f, i) => f[0] - turnFrames[i][0]);
  if (detail) {
    const at = work.indexOf(worst);
    console.error(`${target}: ${turnFrames.length} frames, worst #${at} ${fixed(worst)} ms ` +
      `(touches ${fixed(turnFrames[at][6])} ms); ` +
      `work ${work.map((w) => w.toFixed(1)).join(' ')}; long tasks ${JSON.stringify(longTasks)}`);
  }
  return {
    worst, median: med, frames: turnFrames.length, intervalWorst: Math.max(...intervals), intervalMedian: median(intervals),
    longTasks: longTasks.map(([, duration]) => duration),
  };
}

function line(kind, n, t) {
  console.log(`web ${kind} ${n} ${fixed(t.worst)} ${fixed(t.median)} ${fixed(t.worst / t.median)}`);
}

// The book read from the title to the last page by its arrows and back again. `first` alone:
// only the first turn, printed as `web turn-precompiled` (see firstTurnPrecompiled).
async function turns(browser, url, { first = false } = {}) {
  const context = await browser.createBrowserContext();
  const page = await instrumentedPage(context);
  await page.goto(url, { waitUntil: 'load' });
  await page.waitForFunction(() => !!window.talvorinda, { timeout: 120_000 });
  if (!(await page.evaluate(() => window.talvorinda.ready)))
    throw new Error(`the book did not start: ${await page.evaluate(() => window.talvorinda.failure)}`);
  await waitForScene(page, 'MenuScene', { timeout: 120_000 });
  await takeFrames(page);
  await stay(page);
  const stays = [];
  const longTasks = [];
  for (let n = 1; n <= (first ? 1 : kPages); n++) {
    const t = await turn(page, () => (n === 1 ? page.mouse.click(kSize[0] / 2, kSize[1] / 2)
      : page.keyboard.press('ArrowRight')), `Scene${n}`, stays);
    if (first) {
      line('turn-precompiled', n, t);
      break;
    }
    line('turn', n, t);
    console.log(`web turn-interval ${n} ${fixed(t.intervalWorst)} ${fixed(t.intervalMedian)}`);
    longTasks.push(...t.longTasks);
    await stay(page);
  }
  for (let n = first ? -1 : kPages - 1; n >= 0; n--) {
    const t = await turn(page, () => page.keyboard.press('ArrowLeft'), n === 0 ? 'MenuScene' : `Scene${n}`,
      n === kPages - 1 ? stays : null);
    line('turn-back', n, t);
    longTasks.push(...t.longTasks);
    await stay(page);
  }
  if (!first) console.log(`web turn-long-tasks ${longTasks.length} ${fixed(Math.max(0, ...longTasks))}`);
  const errors = page.errors.slice();
  await context.close();
  if (errors.length) throw new Error(`the page threw: ${errors.join('; ')}`);
  return stays;
}

// The first turn of a session runs much code for the first time (a page's real build, entry and
// first frames), which V8 compiles only as it first runs; the same turn in a browser told to
// compile the whole library as it loads (--no-wasm-lazy-compilation) shows what of that turn's
// first frame is compilation.
async function firstTurnPrecompiled(url) {
  const browser = await launch(['--js-flags=--no-wasm-lazy-compilation']);
  try {
    await turns(browser, url, { first: true });
  } finally {
    await browser.close();
  }
}

// The runner's work on the same screens: its --frame-times in the second second that each stands
// (opened at once, so no turn is among them; its worker has decoded what lies ahead by then).
function runnerStayWork() {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'talvorinda-bench-'));
  const script = [];
  for (let n = 0; n <= kPages; n++) script.push(`open ${n}`, 'wait 2');
  const times = path.join(work, 'frames.txt');
  const args = ['--size', `${kSize[0]}x${kSize[1]}`, '--store', path.join(work, 'store.json'),
    '--assets', path.join(projectRoot, 'assets'), '--frame-times', times, '-e', script.join('; ')];
  return new Promise((resolve, reject) => {
    execFile(runnerPath(), args, { timeout: 600_000 }, (error, stdout, stderr) => {
      try {
        if (error) throw new Error(`${runnerPath()} failed: ${error.message}\n${stderr}`);
        const lines = fs.readFileSync(times, 'utf8').split('\n').filter(Boolean).map((l) => l.split(' '));
        if (lines.length < 2 * 60 * (kPages + 1)) throw new Error(`the runner drew ${lines.length} frames`);
        const settled = [];
        for (let i = 0, run = 0; i < lines.length; i++) {
          run = i > 0 && lines[i][1] === lines[i - 1][1] ? run + 1 : 0;
          if (run >= 60) settled.push(Number(lines[i][2]));
        }
        resolve(settled);
      } catch (e) {
        reject(e);
      } finally {
        fs.rmSync(work, { recursive: true, force: true });
      }
    });
  });
}

async function main() {
  if (!fs.existsSync(path.join(root, 'talvorinda.wasm'))) throw new Error(`no built book in ${root}: run tools/web.sh --build`);
  if (!fs.existsSync(runnerPath())) throw new Error(`no runner at ${runnerPath()}: build the native book first`);
  const server = await serve(root);
  const browser = await launch();
  try {
    const runs = [];
    for (let i = 0; i < kFirstFrameRuns; i++) runs.push(await firstFrame(browser, server.url));
    const first = runs.sort((a, b) => a.ms - b.ms)[runs.length >> 1];
    console.log(`web first-frame ${first.ms.toFixed(0)} ${first.bytes}`);
    const browserWork = median(await turns(browser, server.url));
    const runnerWork = median(await runnerStayWork());
    console.log(`web frame-work ${fixed(browserWork)} runner ${fixed(runnerWork)} ratio ${fixed(browserWork / runnerWork)}`);
    await firstTurnPrecompiled(server.url);
  } finally {
    await browser.close();
    await server.close();
  }
}

main().catch((error) => {
  console.error(`bench: ${error.message ?? error}`);
  process.exit(1);
});
