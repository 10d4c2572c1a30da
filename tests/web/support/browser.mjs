// Debian's Chromium, headless, driven by puppeteer-core: one browser for a whole test file, with a
// fresh profile each time (the book's store starts empty).
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

function chromiumPath() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const name of ['chromium', 'chromium-browser']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' }).trim();
    } catch {
      // not this name
    }
  }
  throw new Error('no Chromium found: install Debian\'s chromium (tools/setup.sh web) or set CHROMIUM');
}

// WebGL through SwiftShader (no GPU here), nothing from outside. Headless, the browser lets a page
// start sound without a gesture anyway; the switch says so.
export async function launch(extraArgs = []) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'talvorinda-chromium-'));
  const args = [
    '--use-angle=swiftshader',
    '--enable-unsafe-swiftshader',
    '--autoplay-policy=no-user-gesture-required',
    '--no-first-run',
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
    `--user-data-dir=${profile}`,
    ...extraArgs,
  ];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({
    executablePath: chromiumPath(),
    headless: true,
    args,
    protocolTimeout: 600_000,
  });
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close();
    fs.rmSync(profile, { recursive: true, force: true });
  };
  return browser;
}

// A page that keeps what the book says on the console and every error it throws.
export async function bookPage(browser, { width = 1280, height = 800, deviceScaleFactor = 1, hasTouch = true } = {}) {
  const page = await browser.newPage();
  await page.setViewport({ width, height, deviceScaleFactor, hasTouch });
  page.consoleLines = [];
  page.errors = [];
  page.consoleErrors = [];
  page.on('console', (m) => {
    page.consoleLines.push(m.text());
    if (m.type() === 'error') page.consoleErrors.push(m.text());
  });
  page.on('pageerror', (e) => page.errors.push(e.message));
  return page;
}

// Opens the book and waits until it started (or said why it cannot).
export async function openBook(page, url, { timeout = 120_000 } = {}) {
  await page.goto(url, { waitUntil: 'load' });
  await page.waitForFunction(() => !!window.talvorinda, { timeout });
  return page.evaluate(() => window.talvorinda.ready);
}

// The running screen once no transition is under way (a click's page turn takes a second).
export async function waitForScene(page, scene, { timeout = 30_000 } = {}) {
  await page.waitForFunction((name) => {
    const d = window.talvorinda.dump();
    return d.scene === name && d.transition === null;
  }, { timeout, polling: 100 }, scene);
}

export function dumpNow(page) {
  return page.evaluate(() => window.talvorinda.dump());
}

// A node of a scene dump by its name, depth first.
export function findNode(node, name) {
  if (node.name === name) return node;
  for (const child of node.children ?? []) {
    const found = findNode(child, name);
    if (found) return found;
  }
  return null;
}

// Where a point of the book (points, origin lower left, as the dump gives them) lies on a
// viewport of the given size: scaled to fit and centred.
export function onScreen([bx, by], book, viewport) {
  const scale = Math.min(viewport[0] / book[0], viewport[1] / book[1]);
  const left = (viewport[0] - book[0] * scale) / 2;
  const top = (viewport[1] - book[1] * scale) / 2;
  return [left + bx * scale, top + (book[1] - by) * scale];
}

// The middle of a node's box, on the screen.
export function middleOf(dump, name, viewport = dump.winSize) {
  const node = findNode(dump.root, name);
  if (!node) throw new Error(`no ${name} in the dump of ${dump.scene}`);
  const [x, y, w, h] = node.worldBox;
  return onScreen([x + w / 2, y + h / 2], dump.winSize, viewport);
}

// The loudness at the book's output now: the root mean square of the analyser's last window.
export function loudness(page) {
  return page.evaluate(() => {
    const analyser = window.talvorinda.analyser;
    const window_ = new Float32Array(analyser.fftSize);
    analyser.getFloatTimeDomainData(window_);
    let sum = 0;
    for (const v of window_) sum += v * v;
    return Math.sqrt(sum / window_.length);
  });
}

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Polls `probe` until `accept(value)` holds; resolves to that value, or throws with the last one.
export async function eventually(probe, accept, { timeout = 15_000, every = 100, what = 'the condition' } = {}) {
  const end = Date.now() + timeout;
  let value;
  for (;;) {
    value = await probe();
    if (accept(value)) return value;
    if (Date.now() > end) throw new Error(`${what} did not hold within ${timeout} ms (last: ${JSON.stringify(value)})`);
    await sleep(every);
  }
}

// The book on its title, in a browser context of its own (its own storage), for one suite.
export async function freshBook(browser, url, viewport = {}) {
  const context = await browser.createBrowserContext();
  const page = await bookPage(context, viewport);
  if (!(await openBook(page, url))) throw new Error(`the book did not start: ${await page.evaluate(() => window.talvorinda.failure)}`);
  await waitForScene(page, 'MenuScene');
  return { context, page };
}
