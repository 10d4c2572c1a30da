// Builds of the book served one after another at one address, as a host serves a new release,
// with what a bad connection does to a file on its way: cut short, dropped mid-way, missing.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { projectRoot } from './runner.mjs';
import { kTypes } from './server.mjs';

// What the build wrote into its service worker: {version, files: [{path, size, sha256}]}.
export function buildOf(folder) {
  const worker = fs.readFileSync(path.join(folder, 'service_worker.js'), 'utf8');
  const line = worker.match(/^const kBuild = (.*);$/m);
  if (!line || line[1] === 'null') throw new Error(`${folder}: its service worker holds no build`);
  return JSON.parse(line[1]);
}

// A copy of a built folder with `change(folder)` applied, written as a new build.
export function newBuild(from, to, change) {
  fs.cpSync(from, to, { recursive: true });
  change(to);
  execFileSync('python3', [path.join(projectRoot, 'tools/web-offline.py'), to], { stdio: 'pipe' });
  return buildOf(to);
}

// Serves `root` (changeable) on the loopback at a port that stays the same across stop() and
// start(). faults maps a path ("assets/menu/fondo.png") to {kind, times, from}: 'short' answers
// half the file as if it were all, 'drop' announces the whole file and closes the connection
// halfway, 'missing' answers 404, 'stale' answers the file of the build in the folder `from` (a
// host caught halfway through its update); each `times` requests (Infinity for all). asked counts
// requests by path.
export async function serveBuilds(root) {
  const site = { root, faults: new Map(), asked: new Map(), port: 0 };
  const sockets = new Set();
  const server = http.createServer((request, response) => {
    const top = path.resolve(site.root);
    const wanted = decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname).slice(1) || 'index.html';
    const file = path.resolve(top, wanted);
    if (!file.startsWith(top + path.sep)) return response.writeHead(403).end();
    site.asked.set(wanted, (site.asked.get(wanted) ?? 0) + 1);
    const fault = site.faults.get(wanted);
    const kind = fault && fault.times-- > 0 ? fault.kind : null;
    fs.readFile(kind === 'stale' ? path.join(fault.from, wanted) : file, (error, body) => {
      if (error || kind === 'missing') return response.writeHead(404).end();
      const type = kTypes[path.extname(file)] ?? 'application/octet-stream';
      const half = body.subarray(0, body.length >> 1);
      if (kind === 'short') {
        response.writeHead(200, { 'Content-Type': type, 'Content-Length': half.length, 'Cache-Control': 'no-cache' });
        return response.end(half);
      }
      response.writeHead(200, { 'Content-Type': type, 'Content-Length': body.length, 'Cache-Control': 'no-cache' });
      if (kind !== 'drop') return response.end(body);
      response.write(half, () => response.socket?.destroy());
    });
  });
  server.on('connection', (socket) => {
    sockets.add(socket);
    socket.on('close', () => sockets.delete(socket));
  });
  site.start = () => new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(site.port, '127.0.0.1', () => {
      site.port = server.address().port;
      site.url = `http://127.0.0.1:${site.port}/`;
      resolve();
    });
  });
  // The network gone: nothing listens and no connection stays open.
  site.stop = () => new Promise((resolve) => {
    server.close(resolve);
    for (const socket of sockets) socket.destroy();
  });
  await site.start();
  return site;
}
