'use strict';
// Serves the browser build: node tools/web/serve.js ROOT HOST PORT. Files only from ROOT, gzip when the
// browser takes it, no caching (a rebuilt game is picked up on reload). Prints the address on stdout.
const http = require('http');
const fs = require('fs');
const os = require('os');
const path = require('path');
const zlib = require('zlib');

const [root, host = '127.0.0.1', portText = '8080'] = process.argv.slice(2);
if (!root) {
  console.error('usage: serve.js ROOT [HOST] [PORT]');
  process.exit(2);
}
const base = path.resolve(root);
const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8', '.json': 'application/json',
  '.wasm': 'application/wasm', '.data': 'application/octet-stream', '.png': 'image/png',
};
const gzipped = new Map();  // path -> {mtimeMs, body}

function resolve(urlPath) {
  let p;
  try {
    p = decodeURIComponent(urlPath.split('?')[0].split('#')[0]);
  } catch (e) {
    return null;
  }
  if (p.endsWith('/')) p += 'index.html';
  const file = path.resolve(base, '.' + path.posix.normalize('/' + p));
  return file === base || file.startsWith(base + path.sep) ? file : null;
}

function send(req, res, file, stat) {
  const type = types[path.extname(file)] || 'application/octet-stream';
  const headers = { 'Content-Type': type, 'Cache-Control': 'no-cache', 'X-Content-Type-Options': 'nosniff' };
  const wantsGzip = /\bgzip\b/.test(req.headers['accept-encoding'] || '');
  if (wantsGzip && type !== 'image/png') {
    let entry = gzipped.get(file);
    if (!entry || entry.mtimeMs !== stat.mtimeMs) {
      entry = { mtimeMs: stat.mtimeMs, body: zlib.gzipSync(fs.readFileSync(file), { level: 9 }) };
      gzipped.set(file, entry);
    }
    headers['Content-Encoding'] = 'gzip';
    headers['Content-Length'] = entry.body.length;
    res.writeHead(200, headers);
    res.end(req.method === 'HEAD' ? undefined : entry.body);
    return;
  }
  headers['Content-Length'] = stat.size;
  res.writeHead(200, headers);
  if (req.method === 'HEAD') res.end();
  else fs.createReadStream(file).pipe(res);
}

const server = http.createServer((req, res) => {
  if (req.method !== 'GET' && req.method !== 'HEAD') {
    res.writeHead(405, { Allow: 'GET, HEAD' });
    res.end();
    return;
  }
  const file = resolve(req.url || '/');
  fs.stat(file || '', (error, stat) => {
    if (!file || error || !stat.isFile()) {
      res.writeHead(404, { 'Content-Type': 'text/plain' });
      res.end('not found\n');
      return;
    }
    send(req, res, file, stat);
  });
});

server.listen(Number(portText), host, () => {
  const port = server.address().port;
  if (host === '0.0.0.0') {
    const lan = Object.values(os.networkInterfaces()).flat().filter((i) => i && i.family === 'IPv4' && !i.internal);
    for (const i of lan) console.log(`http://${i.address}:${port}/`);
  } else {
    console.log(`http://${host}:${port}/`);
  }
});
