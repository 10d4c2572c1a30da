// The native headless runner (build/bin/talvorinda-run, or TALVORINDA_RUN): the reference the
// browser's book is held to, run on the same script.
import { execFile } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

export const projectRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../..');

export function runnerPath() {
  return process.env.TALVORINDA_RUN ?? path.join(projectRoot, 'build/bin/talvorinda-run');
}

// Runs `script` (whose shots name files in `folder`) on a store of its own; resolves to the dumps,
// one object a `dump` line.
export function runNative(script, { size = '1280x800', folder } = {}) {
  const work = folder ?? fs.mkdtempSync(path.join(os.tmpdir(), 'talvorinda-run-'));
  const scriptFile = path.join(work, 'script.txt');
  fs.writeFileSync(scriptFile, script);
  const args = ['--size', size, '--store', path.join(work, 'store.json'),
    '--assets', path.join(projectRoot, 'assets'), '--script', scriptFile];
  return new Promise((resolve, reject) => {
    execFile(runnerPath(), args, { maxBuffer: 512 * 1024 * 1024, timeout: 600_000 }, (error, stdout, stderr) => {
      if (error) {
        reject(new Error(`${runnerPath()} failed: ${error.message}\n${stderr}`));
        return;
      }
      resolve(stdout.split('\n').filter((line) => line.trim()).map((line) => JSON.parse(line)));
    });
  });
}
