// The book's sound at the page's output (its AnalyserNode): the narration after the tap into
// page 1, nothing while the page is hidden and the narration again after, nothing once the
// speaker button has switched it off. The page's sound context is made before the first tap, which
// only starts it (made in the tap, it held up the turn the tap begins).
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { bookPage, dumpNow, eventually, loudness, middleOf, onScreen, openBook, sleep, waitForScene } from './support/browser.mjs';

// A voice at a reading level is far above this; the output of nothing is 0.
const kLoud = 0.01;
const kSilent = 1e-4;

export function soundTests(env) {
  describe('sound at the output', () => {
    let context;
    let page;
    let other;
    before(async () => {
      context = await env.browser.createBrowserContext();
      page = await bookPage(context);
      // Every sound context the page makes, and how many there were, and their states, when the
      // first touch came.
      await page.evaluateOnNewDocument(() => {
        const made = [];
        window.contextsMade = made;
        const Original = window.AudioContext;
        window.AudioContext = class extends Original {
          constructor(...args) {
            super(...args);
            made.push(this);
          }
        };
        addEventListener('pointerdown', () => {
          window.atFirstTouch ??= made.map((c) => c.state);
        }, { capture: true });
      });
      assert.equal(await openBook(page, env.url), true);
      await waitForScene(page, 'MenuScene');
    });
    after(() => context?.close());

    // Silent within a few seconds (what was queued plays out), then all through a second: every
    // window of the analyser in it.
    async function staysSilent(what) {
      await eventually(() => loudness(page), (v) => v < kSilent, { what: `silence ${what}`, timeout: 5_000, every: 50 });
      for (let i = 0; i < 10; i++) {
        const level = await loudness(page);
        assert.ok(level < kSilent, `${what}: ${level}`);
        await sleep(100);
      }
    }
    const becomesLoud = (what) => eventually(() => loudness(page), (v) => v > kLoud, { what, timeout: 10_000, every: 50 });

    test('the narration of page 1 is heard after the tap that opens it', async () => {
      // The browsers' autoplay rule: no sound is made before the reader's first gesture, even
      // here, where the browser would allow it.
      assert.equal(await page.evaluate(() => window.talvorinda.audio), null);
      await page.mouse.click(...onScreen([640, 300], [1280, 800], [1280, 800]));
      await waitForScene(page, 'Scene1');
      assert.deepEqual(await page.evaluate(() => window.atFirstTouch), ['suspended']);
      assert.equal(await page.evaluate(() => window.contextsMade.length), 1);
      assert.ok(await page.evaluate(() => window.talvorinda.analyser instanceof AnalyserNode));
      await becomesLoud('the narration');
      // A context the browser suspended (a phone's call) starts again at the next touch.
      await page.evaluate(() => window.talvorinda.audio.context.suspend());
      await page.mouse.click(...onScreen([640, 120], [1280, 800], [1280, 800]));
      // A suspended context's analyser keeps its last window: the state says it plays again.
      await eventually(() => page.evaluate(() => window.talvorinda.audio.context.state), (v) => v === 'running', { what: 'the context running again' });
      await becomesLoud('the narration after a touch');
    });

    test('hidden, the page is silent and pulls no sound; shown again, the narration goes on', async () => {
      other = await context.newPage();
      await other.bringToFront();
      await eventually(() => page.evaluate(() => document.visibilityState), (v) => v === 'hidden');
      await staysSilent('while hidden');
      const pulled = await page.evaluate(() => window.talvorinda.audio.pulled);
      await sleep(500);
      assert.equal(await page.evaluate(() => window.talvorinda.audio.pulled), pulled, 'nothing pulled while hidden');
      assert.equal((await dumpNow(page)).music?.state, 'playing');
      await page.bringToFront();
      await becomesLoud('the narration after the page is shown again');
    });

    test('the speaker button silences the narration', async () => {
      await becomesLoud('the narration before the speaker button');
      await page.mouse.click(...middleOf(await dumpNow(page), 'soundButton'));
      await eventually(() => dumpNow(page), (d) => d.flags._SOUND_ON === 0, { what: 'sound off' });
      await staysSilent('after the speaker button');
    });
  });
}
