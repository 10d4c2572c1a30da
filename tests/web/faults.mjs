// Bad input at the browser's book: a file that does not come or comes short, no WebGL, storage
// refused, no Web Audio, a lost WebGL context, a tiny window resized and clicked at great speed.
// Each time the book goes on (or, without WebGL, says why it cannot) with one line on the console
// and no error.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { bookPage, dumpNow, findNode, launch, middleOf, onScreen, openBook, sleep, waitForScene } from './support/browser.mjs';
import { regionBrightness } from './support/compare.mjs';

const kBook = [1280, 800];
const kTitlePicture = [640, 300];

const linesWith = (page, text) => page.consoleLines.filter((line) => line.includes(text));

export function faultTests(env) {
  describe('bad input', () => {
    let context;
    before(async () => {
      context = await env.browser.createBrowserContext();
    });
    after(() => context?.close());

    test('a file that answers 404 and one that arrives short: one line each, the book goes on; a dropped one comes again', async () => {
      const page = await bookPage(context);
      await page.setRequestInterception(true);
      let brooms = 0;
      page.on('request', async (request) => {
        const url = request.url();
        if (url.endsWith('/assets/objectes/moneda.png')) return request.respond({ status: 404, body: '' });
        if (url.endsWith('/assets/objectes/granera.png') && brooms++ === 0) return request.abort('connectionreset');
        if (url.endsWith('/assets/mfx/en/1.mp3')) {
          const response = await fetch(url);
          const body = Buffer.from(await response.arrayBuffer());
          return request.respond({ status: 200, contentType: 'audio/mpeg', body: body.subarray(0, body.length >> 1) });
        }
        return request.continue();
      });
      assert.equal(await openBook(page, env.url), true);
      await page.mouse.click(...onScreen(kTitlePicture, kBook, kBook));
      // Page 1 opens once its files have come or been given up, so both have been said by then.
      await waitForScene(page, 'Scene1');
      assert.equal(linesWith(page, 'objectes/moneda.png answered 404').length, 1);
      assert.equal(linesWith(page, 'mfx/en/1.mp3 arrived with').length, 1);
      assert.equal(brooms, 2, 'the dropped picture is asked for again');
      assert.deepEqual(linesWith(page, 'granera.png'), []);
      const dump = await dumpNow(page);
      assert.equal(findNode(dump.root, 'coin')?.picture, 'objectes/moneda.png');
      const broom = fs.readFileSync(path.join(env.root, 'assets/objectes/granera.png'));
      assert.deepEqual(findNode(dump.root, 'broom')?.contentSize, [broom.readUInt32BE(16), broom.readUInt32BE(20)],
        'the broom at its picture\'s size, not a placeholder');
      assert.equal(dump.music?.file, 'mfx/en/1.mp3');
      assert.deepEqual(page.errors, []);
      await page.close();
    });

    for (const refusal of [
      { what: 'storage blocked', script: "Object.defineProperty(window, 'localStorage', { get() { throw new DOMException('blocked', 'SecurityError'); } });" },
      { what: 'storage full', script: "Storage.prototype.setItem = function () { throw new DOMException('full', 'QuotaExceededError'); };" },
    ]) {
      test(`${refusal.what}: the book runs and says so once`, async () => {
        const page = await bookPage(context);
        await page.evaluateOnNewDocument(refusal.script);
        assert.equal(await openBook(page, env.url), true);
        await waitForScene(page, 'MenuScene');
        await page.mouse.click(...middleOf(await dumpNow(page), 'spanishFlag'));
        await page.waitForFunction(() => window.talvorinda.dump().flags._IDIOMA === 1, { timeout: 15_000 });
        await page.mouse.click(...middleOf(await dumpNow(page), 'englishFlag'));
        await page.waitForFunction(() => window.talvorinda.dump().flags._IDIOMA === 0, { timeout: 15_000 });
        assert.equal(linesWith(page, 'keeps nothing for the book').length, 1);
        assert.deepEqual(page.errors, []);
        await page.close();
      });
    }

    test('no Web Audio: the book is read in silence, said once', async () => {
      const page = await bookPage(context);
      await page.evaluateOnNewDocument('delete window.AudioContext; delete window.webkitAudioContext;');
      assert.equal(await openBook(page, env.url), true);
      await page.mouse.click(...onScreen(kTitlePicture, kBook, kBook));
      await waitForScene(page, 'Scene1');
      assert.equal(await page.evaluate(() => window.talvorinda.analyser), null);
      assert.equal(linesWith(page, 'no Web Audio').length, 1);
      assert.deepEqual(page.errors, []);
      await page.close();
    });

    test('a lost WebGL context is waited out, then the book is drawn again and reads on', async () => {
      const page = await bookPage(context);
      assert.equal(await openBook(page, env.url), true);
      await page.mouse.click(...onScreen(kTitlePicture, kBook, kBook));
      await waitForScene(page, 'Scene1');
      await page.evaluate(() => {
        window.loseContext = document.getElementById('book').getContext('webgl').getExtension('WEBGL_lose_context');
        window.loseContext.loseContext();
      });
      await sleep(300);
      const lost = await page.evaluate(() => window.talvorinda.stats.frames);
      await sleep(500);
      assert.equal(await page.evaluate(() => window.talvorinda.stats.frames), lost, 'no frames while the context is lost');
      await page.evaluate(() => window.loseContext.restoreContext());
      await page.waitForFunction((n) => window.talvorinda.stats.drawn > n, { timeout: 15_000 }, await page.evaluate(() => window.talvorinda.stats.drawn));
      const shot = `data:image/png;base64,${await page.screenshot({ encoding: 'base64' })}`;
      assert.ok((await regionBrightness(page, shot, [200, 200, 200, 200])).mean > 40, 'the page is drawn again');
      await page.mouse.click(...middleOf(await dumpNow(page), 'nextArrow'));
      await waitForScene(page, 'Scene2');
      assert.deepEqual(page.errors, []);
      await page.close();
    });

    test('a window of 320x200, resized many times a second and clicked very fast: no error', async () => {
      const page = await bookPage(context, { width: 320, height: 200 });
      assert.equal(await openBook(page, env.url), true);
      assert.deepEqual((await dumpNow(page)).winSize, [320, 200]);
      for (let i = 0; i < 40; i++) {
        const size = [200 + ((i * 97) % 900), 150 + ((i * 61) % 700)];
        await page.setViewport({ width: size[0], height: size[1], hasTouch: true });
        await page.mouse.click(size[0] - 5, size[1] / 2);
        if (i % 4 === 0) await sleep(20);
      }
      await page.setViewport({ width: 500, height: 500, hasTouch: true });
      await sleep(1500);
      const dump = await dumpNow(page);
      assert.match(dump.scene, /^Scene\d+$/);
      assert.deepEqual(dump.winSize, [320, 200]);
      assert.deepEqual(page.errors, []);
      assert.deepEqual(page.consoleErrors, []);
      await page.close();
    });
  });

  describe('no WebGL', () => {
    test('a clear message on the page instead of a blank canvas', async () => {
      const browser = await launch(['--disable-webgl', '--disable-3d-apis']);
      try {
        const page = await bookPage(browser);
        assert.equal(await openBook(page, env.url), false);
        const message = await page.$eval('#failure', (e) => (e.hidden ? '' : e.innerText));
        assert.match(message, /needs WebGL/);
        assert.equal(await page.$eval('#book', (e) => e.hidden), true);
        assert.deepEqual(page.errors, []);
      } finally {
        await browser.close();
      }
    });
  });
}
