// The title first, the rest while the reader looks: the first frame comes after the title's own
// files and before the rest of the book, and a turn to a page whose files are held back (a request
// interceptor) waits with the sign showing, draws nothing of the page meanwhile, and shows the page
// whole once they come: every picture at its own size, as the runner builds it, and its narration;
// a request that stalls is asked for again.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { bookPage, dumpNow, openBook, onScreen, sleep, waitForScene } from './support/browser.mjs';
import { runNative } from './support/runner.mjs';

const kBook = [1280, 800];
const kTitlePicture = [640, 300];

// Every picture node of a dump with the size it was built at (placeholders have their own).
function pictures(node, out = []) {
  if (node.picture) out.push(`${node.name} ${node.picture} ${node.contentSize.join('x')}`);
  for (const child of node.children ?? []) pictures(child, out);
  return out;
}

const canvasPixels = (page) => page.evaluate(() => document.getElementById('book').toDataURL('image/png'));
const signShown = (page) => page.evaluate(() => !document.getElementById('coming').hidden);

export function loadingTests(env) {
  describe('the title first, the rest while reading', () => {
    let listing;
    before(() => {
      listing = JSON.parse(fs.readFileSync(path.join(env.root, 'files.json'), 'utf8'));
    });

    test('the first frame comes after the title\'s files, before the rest of the book', async () => {
      const context = await env.browser.createBrowserContext();
      const page = await bookPage(context);
      assert.equal(await openBook(page, env.url), true);
      await page.waitForFunction(() => window.talvorinda.stats.firstFrameAt !== null && window.talvorinda.allFiles,
        { timeout: 60_000 });
      const { first, whole, assetsFirst } = await page.evaluate(() => {
        const at = window.talvorinda.stats.firstFrameAt;
        const entries = [performance.getEntriesByType('navigation')[0], ...performance.getEntriesByType('resource')];
        const sum = (list) => list.reduce((total, e) => total + e.transferSize, 0);
        const before = entries.filter((e) => e.responseEnd <= at);
        return {
          first: sum(before),
          whole: sum(entries),
          assetsFirst: before.map((e) => new URL(e.name).pathname).filter((p) => p.startsWith('/assets/'))
            .map((p) => decodeURIComponent(p.slice('/assets/'.length))),
        };
      });
      env.figures.firstFrameBytes = first;
      env.figures.wholeTransferBytes = whole;
      for (const file of listing.screens[0]) assert.ok(assetsFirst.includes(file), `${file} came before the first frame`);
      // Most of the rest is still to come when the title shows (the rest is 4.7 MB, the title 0.3).
      const title = new Set(listing.screens[0]);
      const rest = listing.files.filter((f) => !title.has(f.path)).reduce((total, f) => total + f.size, 0);
      assert.ok(first + rest / 2 < whole, `${first} bytes before the first frame, ${whole} in all`);
      assert.deepEqual(page.errors, []);
      await context.close();
    });

    test('a turn to a page whose files are held back waits, then shows the page whole', async () => {
      const title = new Set(listing.screens[0]);
      const held = [];
      let releasing = false;
      const context = await env.browser.createBrowserContext();
      const page = await bookPage(context);
      await page.setRequestInterception(true);
      page.on('request', (request) => {
        const file = decodeURIComponent(new URL(request.url()).pathname).replace(/^\/assets\//, '');
        if (releasing || !request.url().includes('/assets/') || title.has(file)) request.continue();
        else held.push(request);
      });
      assert.equal(await openBook(page, env.url), true);
      await waitForScene(page, 'MenuScene');
      assert.ok(held.length > 0, 'the rest of the book is held back');
      const titlePixels = await canvasPixels(page);

      await page.mouse.click(...onScreen(kTitlePicture, kBook, kBook));
      await page.waitForFunction(() => !document.getElementById('coming').hidden, { timeout: 15_000 });
      await sleep(1500);
      const waiting = await dumpNow(page);
      assert.equal(waiting.scene, 'MenuScene');
      assert.equal(waiting.transition, null);
      assert.equal(await signShown(page), true);
      assert.equal(await canvasPixels(page), titlePixels, 'nothing of page 1 is drawn while it waits');

      releasing = true;
      for (const request of held.splice(0)) request.continue();
      await waitForScene(page, 'Scene1');
      assert.equal(await signShown(page), false);
      const [expected] = await runNative('open 1; dump', { folder: env.scratch });
      assert.deepEqual(pictures((await dumpNow(page)).root), pictures(expected.root));
      const dump = await dumpNow(page);
      assert.equal(dump.music?.file, 'mfx/en/1.mp3');
      assert.notEqual(dump.music?.state, 'stopped');
      assert.deepEqual(page.consoleLines.filter((line) => /missing|did not arrive|answered/.test(line)), []);
      assert.deepEqual(page.errors, []);
      await context.close();
    });

    test('a file whose request stalls is asked for again, and the waiting turn then opens', async () => {
      const title = new Set(listing.screens[0]);
      const stalled = listing.screens[1].find((file) => !title.has(file) && file.endsWith('.png'));
      const asked = [];
      const context = await env.browser.createBrowserContext();
      const page = await bookPage(context);
      await page.setRequestInterception(true);
      page.on('request', (request) => {
        const file = decodeURIComponent(new URL(request.url()).pathname).replace(/^\/assets\//, '');
        if (file === stalled) asked.push(request);
        // The first request for it gets no answer at all: the line stays open, nothing comes.
        if (file !== stalled || asked.length > 1) request.continue();
      });
      assert.equal(await openBook(page, env.url), true);
      await waitForScene(page, 'MenuScene');
      await page.mouse.click(...onScreen(kTitlePicture, kBook, kBook));
      await waitForScene(page, 'Scene1', { timeout: 40_000 });
      assert.equal(asked.length, 2, `${stalled} asked for again once`);
      const [expected] = await runNative('open 1; dump', { folder: env.scratch });
      assert.deepEqual(pictures((await dumpNow(page)).root), pictures(expected.root));
      assert.deepEqual(page.consoleLines.filter((line) => /missing|did not arrive|answered/.test(line)), []);
      assert.deepEqual(page.errors, []);
      await context.close();
    });
  });
}
