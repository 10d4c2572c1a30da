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

// WebGL through SwiftShader (no GPU here), sound without a gesture first, nothing from outside.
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
export async function bookPage(browser, { width = 1280, height = 800, deviceScaleFactor = 1 } = {}) {
  const page = await browser.newPage();
  await page.setViewport({ width, height, deviceScaleFactor });
  page.consoleLines = [];
  page.errors = [];
  page.on('console', (m) => page.consoleLines.push(m.text()));
  page.on('pageerror', (e) => page.errors.push(e.message));
  return page;
}

// Opens the book and waits until it started (or said why it cannot).
export async function openBook(page, url, { timeout = 120_000 } = {}) {
  await page.goto(url, { waitUntil: 'load' });
  await page.waitForFunction(() => window.talvorinda?.ready, { timeout });
  return page.evaluate(() => window.talvorinda.ready);
}
