// The book kept for reading without a network, and installable: the first visit keeps every file
// of the build; with the network gone a reload reads a page aloud; a new build served at the same
// address replaces the kept one whole, fetching again a file cut short or dropped on its way; the
// manifest passes Chromium's installability check; where the book cannot be kept it reads online
// and says so once.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { bookPage, dumpNow, eventually, loudness, onScreen, openBook, sleep, waitForScene } from './support/browser.mjs';
import { buildOf, newBuild, serveBuilds } from './support/builds.mjs';

const kBook = [1280, 800];
const kTitlePicture = [640, 300];
const kLoud = 0.01;
// Installing keeps 8.6 MB; on a loaded machine that can take a while.
const kKept = { timeout: 180_000, every: 250 };
const kNotKept = 'the book is not kept for reading offline';
// The second build differs from the first in its page's title alone, its size the same: only
// the file's hash tells one build's page from the other's.
const kTitles = ['<title>Talvorinda</title>', '<title>TALVORINDA</title>'];

const cacheOf = (build) => `talvorinda-${build.version}`;
const notKeptLines = (page) => page.consoleLines.filter((line) => line.includes(kNotKept));

// The caches of this page's origin, and for each of ours the size of every file it holds.
function kept(page) {
  return page.evaluate(async () => {
    const names = await caches.keys();
    const sizes = {};
    for (const name of names) {
      const cache = await caches.open(name);
      sizes[name] = {};
      for (const request of await cache.keys()) {
        const file = decodeURIComponent(new URL(request.url).pathname.slice(1));
        sizes[name][file] = (await (await cache.match(request)).arrayBuffer()).byteLength;
      }
    }
    return { names, sizes };
  });
}

const sizesOf = (build) => Object.fromEntries(build.files.map((f) => [f.path, f.size]));

export function offlineTests(env) {
  describe('offline and installable', () => {
    let site;
    let page;
    let first;
    let second;
    let secondRoot;

    before(async () => {
      first = buildOf(env.root);
      secondRoot = path.join(env.scratch, 'second-build');
      second = newBuild(env.root, secondRoot, (folder) => {
        const index = path.join(folder, 'index.html');
        const text = fs.readFileSync(index, 'utf8');
        assert.ok(text.includes(kTitles[0]));
        fs.writeFileSync(index, text.replace(kTitles[0], kTitles[1]));
      });
      site = await serveBuilds(env.root);
      // The browser's own profile, not a private context: Chromium installs nothing from those.
      // The worker and its caches belong to this server's origin alone.
      page = await bookPage(env.browser);
    });
    after(async () => {
      await page?.close();
      await site?.stop();
    });

    test('the first visit keeps every file of the build in a cache named by its version', async () => {
      assert.equal(await openBook(page, site.url), true);
      await waitForScene(page, 'MenuScene');
      const { names, sizes } = await eventually(() => kept(page),
        (k) => k.names.length === 1 && Object.keys(k.sizes[k.names[0]]).length === first.files.length,
        { ...kKept, what: 'the build kept' });
      assert.deepEqual(names, [cacheOf(first)]);
      assert.deepEqual(sizes[names[0]], sizesOf(first));
      env.figures.keptOffline = first.files.reduce((sum, f) => sum + f.size, 0);
      assert.deepEqual(notKeptLines(page), []);
    });

    test('the manifest passes the installability check, with icons of 192 and 512 pixels', async () => {
      const cdp = await page.createCDPSession();
      try {
        assert.deepEqual((await cdp.send('Page.getInstallabilityErrors')).installabilityErrors, []);
        const manifest = await cdp.send('Page.getAppManifest');
        assert.deepEqual(manifest.errors, []);
        const data = JSON.parse(manifest.data);
        assert.equal(data.display, 'fullscreen');
        assert.equal(data.orientation, 'landscape');
        const icons = await page.evaluate((list) => Promise.all(list.map(async (icon) => {
          const picture = await createImageBitmap(await (await fetch(icon.src)).blob());
          return [icon.sizes, `${picture.width}x${picture.height}`];
        })), data.icons);
        assert.deepEqual(icons, [['192x192', '192x192'], ['512x512', '512x512']]);
      } finally {
        await cdp.detach();
      }
    });

    test('with the network gone a reload opens the book, and page 14 is read aloud', async () => {
      await page.setOfflineMode(true);
      await site.stop();
      try {
        page.consoleLines.length = 0;
        assert.equal(await openBook(page, site.url), true);
        // Every file of every page came.
        assert.deepEqual(page.consoleLines.filter((line) => line.startsWith('talvorinda:')), []);
        await waitForScene(page, 'MenuScene');
        await page.mouse.click(...onScreen(kTitlePicture, kBook, kBook));
        await waitForScene(page, 'Scene1');
        // The sound runs off the page's thread, as online: its worklet came from the cache too.
        assert.equal(await eventually(() => page.evaluate(() => window.talvorinda.audio?.kind), (k) => k), 'worklet');
        for (let n = 2; n <= 14; n++) {
          await page.keyboard.press('ArrowRight');
          await waitForScene(page, `Scene${n}`);
        }
        const dump = await dumpNow(page);
        assert.equal(dump.music?.file, 'mfx/en/14.mp3');
        await eventually(() => loudness(page), (v) => v > kLoud, { what: 'the narration of page 14', timeout: 15_000, every: 50 });
        assert.deepEqual(page.errors, []);
      } finally {
        await page.setOfflineMode(false);
        await site.start();
      }
    });

    test('a new build replaces the kept one whole; a file cut short, dropped or of the old build is fetched again', async () => {
      site.root = secondRoot;
      const faults = { 'assets/menu/fondo.png': 'short', 'talvorinda.wasm': 'drop', 'index.html': 'stale' };
      for (const [file, kind] of Object.entries(faults)) site.faults.set(file, { kind, times: 1, from: env.root });
      site.asked.clear();
      // The old build's page, from its cache; the new build installs behind it and, as nobody has
      // touched the page, reloads it when it takes over: the probes may meet a page on its way.
      await page.goto(site.url);
      const { names, sizes } = await eventually(() => kept(page).catch(() => null),
        (k) => k?.names.length === 1 && k.names[0] === cacheOf(second), { ...kKept, what: 'only the new build kept' });
      assert.deepEqual(sizes[names[0]], sizesOf(second));
      for (const file of Object.keys(faults)) assert.ok(site.asked.get(file) >= 2, `${file} asked again`);
      await eventually(() => page.evaluate(async () => (await window.talvorinda?.ready) && document.title).catch(() => null),
        (title) => title === 'TALVORINDA', { timeout: 120_000, what: "the new build's page open" });
      assert.deepEqual(notKeptLines(page), []);
      assert.deepEqual(page.errors, []);
    });
  });

  describe('where the book cannot be kept it reads online, said once', () => {
    let site;
    before(async () => {
      site = await serveBuilds(env.root);
    });
    after(() => site?.stop());

    for (const refusal of [
      { what: 'a file that never arrives', fault: ['assets/objectes/moneda.png', 'missing'], says: /moneda\.png answered 404/ },
      { what: 'no service worker script on the host', fault: ['service_worker.js', 'missing'], says: /TypeError/ },
      { what: 'storage refused', quota: 64 * 1024, says: /refused the storage/ },
      { what: 'no service worker (a page not served securely)',
        script: "Object.defineProperty(Navigator.prototype, 'serviceWorker', { get: () => undefined });", says: /not served over https/ },
    ]) {
      test(refusal.what, async () => {
        const context = await env.browser.createBrowserContext();
        site.faults.clear();
        if (refusal.fault) site.faults.set(refusal.fault[0], { kind: refusal.fault[1], times: Infinity });
        try {
          const page = await bookPage(context);
          if (refusal.script) await page.evaluateOnNewDocument(refusal.script);
          const cdp = await page.createCDPSession();
          if (refusal.quota)
            await cdp.send('Storage.overrideQuotaForOrigin', { origin: site.url.slice(0, -1), quotaSize: refusal.quota });
          assert.equal(await openBook(page, site.url), true);
          await waitForScene(page, 'MenuScene');
          const lines = await eventually(() => notKeptLines(page), (l) => l.length > 0, { ...kKept, what: 'the line' });
          assert.match(lines[0], refusal.says);
          // The worker gave up and left nothing behind.
          await eventually(() => page.evaluate(async () => [
            (await caches.keys()).length,
            !!(await navigator.serviceWorker?.getRegistration()),
          ]), (v) => v[0] === 0 && !v[1], { what: 'nothing kept' });
          await sleep(1500);
          assert.equal(notKeptLines(page).length, 1);
          assert.deepEqual(page.errors, []);
        } finally {
          site.faults.clear();
          await context.close();
        }
      });
    }
  });
}
