// A reader at the browser's book: real mouse clicks, touches and keys through the page's own
// handlers, the language kept across a reload, the host calls' notes, a window of another shape.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { dumpNow, eventually, freshBook, middleOf, onScreen, openBook, sleep, waitForScene } from './support/browser.mjs';
import { pictureDifference, regionBrightness } from './support/compare.mjs';
import { runNative } from './support/runner.mjs';

const kBook = [1280, 800];
// Points of the book (from the lower left) with no button on them: the title's picture, a page's
// caption strip.
const kTitlePicture = [640, 300];
const kCaptionStrip = [640, 120];

async function screenshot(page) {
  return `data:image/png;base64,${await page.screenshot({ encoding: 'base64' })}`;
}

export function readingTests(env) {
  describe('a reader in the browser', () => {
    let context;
    let page;

    before(async () => {
      ({ context, page } = await freshBook(env.browser, env.url));
    });
    after(() => context?.close());

    const at = async (name) => middleOf(await dumpNow(page), name);
    const click = async (xy) => page.mouse.click(xy[0], xy[1]);
    const touch = async (xy) => page.touchscreen.tap(xy[0], xy[1]);

    test('clicks, touches and keys: title, Spanish flag, page 1, the arrows, home', async () => {
      assert.equal((await dumpNow(page)).flags._IDIOMA, 0);
      await click(await at('spanishFlag'));
      await eventually(() => dumpNow(page), (d) => d.flags._IDIOMA === 1, { what: 'Spanish chosen' });
      await touch(onScreen(kTitlePicture, kBook, kBook));
      await waitForScene(page, 'Scene1');
      assert.equal((await dumpNow(page)).music?.file, 'mfx/es/1.mp3');
      await click(await at('nextArrow'));
      await waitForScene(page, 'Scene2');
      await touch(await at('prevArrow'));
      await waitForScene(page, 'Scene1');
      await page.keyboard.press('ArrowRight');
      await waitForScene(page, 'Scene2');
      await page.keyboard.press('ArrowLeft');
      await waitForScene(page, 'Scene1');
      await page.keyboard.press('Escape');
      await waitForScene(page, 'MenuScene');
      const note = 'on a phone: the interstitial, before the title screen';
      assert.equal(await page.$eval('#note', (e) => (e.hidden ? '' : e.textContent)), note);
      assert.ok(page.consoleLines.includes(note));
      await touch(onScreen(kTitlePicture, kBook, kBook));
      await waitForScene(page, 'Scene1');
      await click(await at('configItem'));
      await waitForScene(page, 'MenuScene');
      assert.deepEqual(page.errors, []);
    });

    test('still Spanish after a reload; the corner picture names its link', async () => {
      await page.reload();
      assert.equal(await openBook(page, env.url), true);
      await waitForScene(page, 'MenuScene');
      assert.equal((await dumpNow(page)).flags._IDIOMA, 1);
      await click(await at('kidsPicture'));
      const note = "on a phone: open link 3 (the title's corner picture), in Spanish";
      await eventually(() => page.$eval('#note', (e) => (e.hidden ? '' : e.textContent)), (t) => t === note, { what: 'the note' });
      assert.ok(page.consoleLines.includes(note));
      // The next touch takes the note away.
      await click(onScreen([640, 790], kBook, kBook));
      assert.equal(await page.$eval('#note', (e) => e.hidden), true);
    });

    test('two fingers at once are two touches', async () => {
      await touch(onScreen(kTitlePicture, kBook, kBook));
      await waitForScene(page, 'Scene1');
      const home = await page.touchscreen.touchStart(...(await at('configItem')));
      const other = await page.touchscreen.touchStart(...onScreen(kCaptionStrip, kBook, kBook));
      await other.end();
      await sleep(200);
      assert.equal((await dumpNow(page)).scene, 'Scene1');
      await home.end();
      await waitForScene(page, 'MenuScene');
    });

    test('a cancelled touch on the house button does not go home', async () => {
      await touch(onScreen(kTitlePicture, kBook, kBook));
      await waitForScene(page, 'Scene1');
      const [x, y] = await at('configItem');
      const cdp = await page.createCDPSession();
      await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x, y }] });
      await cdp.send('Input.dispatchTouchEvent', { type: 'touchCancel', touchPoints: [] });
      await sleep(300);
      assert.equal((await dumpNow(page)).scene, 'Scene1');
      await cdp.detach();
      await click(await at('configItem'));
      await waitForScene(page, 'MenuScene');
    });

    test('F11 switches full screen', async () => {
      const before = await page.evaluate(() => !!document.fullscreenElement);
      await page.keyboard.press('F11');
      await eventually(() => page.evaluate(() => !!document.fullscreenElement), (v) => v !== before, { what: 'full screen switched' });
    });

    for (const shape of [
      { viewport: [1600, 800], bar: [0, 0, 150, 800] },
      { viewport: [800, 1000], bar: [0, 0, 800, 240] },
    ]) {
      test(`a window of ${shape.viewport.join('x')}: the book letterboxed, its arrows still turn pages`, async () => {
        const [w, h] = shape.viewport;
        await page.setViewport({ width: w, height: h, hasTouch: true });
        await eventually(() => page.evaluate(() => [window.innerWidth, window.innerHeight]), (s) => s[0] === w && s[1] === h);
        await touch(onScreen(kTitlePicture, kBook, shape.viewport));
        await waitForScene(page, 'Scene1');
        const dump = await dumpNow(page);
        assert.deepEqual(dump.winSize, kBook);
        const shot = await screenshot(page);
        assert.ok((await regionBrightness(page, shot, shape.bar)).brightest <= 8, 'the bars are black');
        const book = onScreen([0, 800], kBook, shape.viewport);
        const inside = [Math.round(book[0]) + 20, Math.round(book[1]) + 20, 100, 100];
        assert.ok((await regionBrightness(page, shot, inside)).mean > 40, 'the book is drawn inside the bars');
        await click(middleOf(dump, 'nextArrow', shape.viewport));
        await waitForScene(page, 'Scene2');
        await click(middleOf(await dumpNow(page), 'configItem', shape.viewport));
        await waitForScene(page, 'MenuScene');
        await page.setViewport({ width: kBook[0], height: kBook[1], hasTouch: true });
      });
    }
  });

  describe('drawing only what changed', () => {
    let context;
    let page;
    before(async () => {
      ({ context, page } = await freshBook(env.browser, env.url));
    });
    after(() => context?.close());

    test('an idle screen runs no frames, and what is redrawn lands on the picture kept', async () => {
      await page.mouse.click(...middleOf(await dumpNow(page), 'spanishFlag'));
      await eventually(() => dumpNow(page), (d) => d.flags._IDIOMA === 1);
      // Once the files have come, the pictures of page 1 are prepared ahead, a frame at a time.
      await page.waitForFunction(() => window.talvorinda.allFiles, { timeout: 60_000 });
      await sleep(1500);
      const before = await page.evaluate(() => ({ ...window.talvorinda.stats }));
      await sleep(1000);
      const later = await page.evaluate(() => ({ ...window.talvorinda.stats }));
      assert.equal(later.frames, before.frames, 'the page sleeps while nothing changes');
      assert.equal(later.drawn, before.drawn, 'nothing drawn while nothing changed');
      // The flag's tap redrew part of the title: the rest must still be there, as the runner
      // draws the whole title.
      const file = path.join(env.scratch, 'title-es.png');
      await runNative(`open 0; frames 2; tap 560 755; wait 2; shot "${file}"`, { folder: env.scratch });
      const expected = `data:image/png;base64,${fs.readFileSync(file).toString('base64')}`;
      const d = await pictureDifference(page, await screenshot(page), expected);
      assert.ok(d.mean < 1, JSON.stringify(d));
    });
  });
}

export function pageOptionTests(env) {
  describe('pages opened otherwise', () => {
    test("the address's read-along and auto-turn reach the book", async () => {
      const { context, page } = await freshBook(env.browser, `${env.url}?read-along&auto-turn=5`);
      try {
        assert.deepEqual((await dumpNow(page)).options, { readAlong: true, autoTurn: 5 });
      } finally {
        await context.close();
      }
    });

    test('the book takes the device pixels, and clicks land where they are shown', async () => {
      const { context, page } = await freshBook(env.browser, env.url, { width: 640, height: 400, deviceScaleFactor: 2 });
      try {
        assert.deepEqual((await dumpNow(page)).winSize, kBook);
        const css = [640, 400];
        await page.mouse.click(...onScreen(kTitlePicture, kBook, css));
        await waitForScene(page, 'Scene1');
        await page.mouse.click(...middleOf(await dumpNow(page), 'nextArrow', css));
        await waitForScene(page, 'Scene2');
      } finally {
        await context.close();
      }
    });
  });
}
