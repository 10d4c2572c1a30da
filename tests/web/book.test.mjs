// The book in a real browser: Debian's Chromium, headless, drives the built out/web/ (or
// TALVORINDA_WEB_ROOT) served on the loopback. One browser serves every suite; the ones that need
// other switches start their own for a moment.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before } from 'node:test';
import { launch } from './support/browser.mjs';
import { projectRoot } from './support/runner.mjs';
import { serve } from './support/server.mjs';
import { faultTests } from './faults.mjs';
import { loadingTests } from './loading.mjs';
import { offlineTests } from './offline.mjs';
import { pageOptionTests, readingTests } from './reading.mjs';
import { screenTests } from './screens.mjs';
import { soundTests } from './sound.mjs';

const root = process.env.TALVORINDA_WEB_ROOT ?? path.join(projectRoot, 'out/web');
const env = { figures: {}, root };

before(async () => {
  assert.ok(fs.existsSync(path.join(root, 'talvorinda.wasm')), `no built book in ${root}: run tools/web.sh --build`);
  env.server = await serve(root);
  env.url = env.server.url;
  env.browser = await launch();
  env.scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'talvorinda-web-'));
});

after(async () => {
  await env.browser?.close();
  await env.server?.close();
  if (env.scratch) fs.rmSync(env.scratch, { recursive: true, force: true });
  if (Object.keys(env.figures).length) console.log(`figures: ${JSON.stringify(env.figures)}`);
});

screenTests(env);
readingTests(env);
pageOptionTests(env);
soundTests(env);
faultTests(env);
offlineTests(env);
loadingTests(env);
