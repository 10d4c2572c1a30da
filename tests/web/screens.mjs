// Test mode against the native runner: every screen in both languages, the same script run by
// both, the scene dumps equal (numbers within 1e-3) and the shots within a small difference.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { bookPage, openBook } from './support/browser.mjs';
import { dumpDifferences, pictureDifference } from './support/compare.mjs';
import { runNative } from './support/runner.mjs';

const kScreens = 29; // the title and pages 1 to 28
const kLanguages = ['en', 'es'];
// The title's Spanish flag, in points from the lower left.
const kSpanishFlag = '560 755';
// The browser's maths library puts a few outline pixels of the thought clouds (pages 2 to 4) a
// sub-pixel apart from the runner's: a mean of 0.12 of 255 at worst and 3 pixels off by more than
// 64. A missing or misplaced picture, a wrong blend or a shifted frame is far above either.
const kMeanLimit = 0.5;
const kStrongPixelLimit = 100;

function screenScript(folder) {
  const lines = [];
  for (const language of kLanguages) {
    lines.push('open 0', 'frames 2');
    if (language === 'es') lines.push(`tap ${kSpanishFlag}`, 'wait 1');
    for (let n = 0; n < kScreens; n++)
      lines.push(`open ${n}`, 'wait 3', 'dump', `shot "${path.join(folder, `${language}-${n}.png`)}"`);
  }
  return lines.join('\n') + '\n';
}

export function screenTests(env) {
  describe('test mode: every screen as the runner shows it', () => {
    let page;
    let folder;
    let web;
    let native;

    before(async () => {
      folder = fs.mkdtempSync(path.join(os.tmpdir(), 'talvorinda-screens-'));
      const script = screenScript(folder);
      page = await bookPage(env.browser);
      assert.equal(await openBook(page, `${env.url}?test`), true);
      // One run each: the runner's in its own process while the browser runs its own.
      [native, web] = await Promise.all([
        runNative(script, { folder }),
        page.evaluate((s) => window.talvorinda.run(s), script),
      ]);
    });

    after(async () => {
      await page?.close();
      if (folder) fs.rmSync(folder, { recursive: true, force: true });
    });

    test('one dump and one shot per screen and language', () => {
      assert.equal(native.length, kScreens * kLanguages.length);
      assert.equal(web.dumps.length, native.length);
      assert.equal(web.shots.length, native.length);
      for (const shot of web.shots) assert.match(shot, /^data:image\/png;base64,/);
    });

    for (const [l, language] of kLanguages.entries()) {
      test(`the scene dumps equal the runner's (${language})`, () => {
        const problems = [];
        for (let n = 0; n < kScreens; n++) {
          const i = l * kScreens + n;
          for (const d of dumpDifferences(web.dumps[i], native[i]).slice(0, 5)) problems.push(`screen ${n}: ${d}`);
        }
        assert.deepEqual(problems, []);
        assert.equal(web.dumps[l * kScreens].flags._IDIOMA, l);
      });

      test(`the shots are the runner's pictures (${language})`, async () => {
        const problems = [];
        for (let n = 0; n < kScreens; n++) {
          const i = l * kScreens + n;
          const reference = `data:image/png;base64,${fs.readFileSync(path.join(folder, `${language}-${n}.png`)).toString('base64')}`;
          const d = await pictureDifference(page, web.shots[i], reference);
          env.figures.worstMean = Math.max(env.figures.worstMean ?? 0, d.mean);
          env.figures.worstStrong = Math.max(env.figures.worstStrong ?? 0, d.strongPixels);
          if (d.sizes.length !== 1 || d.mean > kMeanLimit || d.strongPixels > kStrongPixelLimit)
            problems.push(`screen ${n}: ${JSON.stringify(d)}`);
        }
        assert.deepEqual(problems, []);
      });
    }
  });

  describe('test mode: run()', () => {
    let page;
    before(async () => {
      page = await bookPage(env.browser);
      await openBook(page, `${env.url}?test`);
    });
    after(() => page?.close());

    test('nothing advances by itself between runs, and each run starts the book afresh', async () => {
      const first = await page.evaluate((flag) => window.talvorinda.run(`open 0; tap ${flag}; wait 1; dump`), kSpanishFlag);
      assert.equal(first.dumps[0].flags._IDIOMA, 1);
      await new Promise((r) => setTimeout(r, 500));
      const second = await page.evaluate(() => window.talvorinda.run('wait 1; dump'));
      assert.equal(second.dumps[0].scene, 'MenuScene');
      assert.equal(second.dumps[0].flags._IDIOMA, 0);
      assert.equal(second.dumps[0].frame, 60);
      assert.deepEqual(second.shots, []);
    });

    test('a bad script rejects with the line it stopped at', async () => {
      const message = await page.evaluate(() => window.talvorinda.run('wait 1\nfly 3').then(() => 'resolved', (e) => e.message));
      assert.match(message, /line 2/);
      const shot = await page.evaluate(() => window.talvorinda.run('wait 1; shot a.png'));
      assert.equal(shot.shots.length, 1);
    });
  });
}
