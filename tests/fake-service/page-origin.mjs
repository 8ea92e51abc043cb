// Serves a built page on the service's own origin, as the web application is
// deployed, so requests the page makes relative to its origin (the Office
// conversion) reach the service with the session cookie:
//
//   startFakeService({ routes: [...routeModules, pageOrigin(dir)] })
//
// Paths under "/api/" are left to the service; "/" is the host page.

import { existsSync, readFileSync, statSync } from 'node:fs';
import { extname, join, normalize, resolve, sep } from 'node:path';
import { bytes, error } from './http.mjs';

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
  '.woff2': 'font/woff2',
  '.json': 'application/json',
};

export function pageOrigin(dir) {
  const root = resolve(dir);
  return (r) => {
    r.get('/*', (call) => {
      if (call.path.startsWith('/api/')) return error(404, 'not_found', `no route for GET ${call.path}`);
      const rel = decodeURIComponent(call.path);
      const file = normalize(join(root, rel === '/' ? 'index.html' : rel));
      if (!file.startsWith(root + sep) || !existsSync(file) || statSync(file).isDirectory()) return error(404, 'not_found', 'no such page file');
      return bytes(readFileSync(file), TYPES[extname(file)] ?? 'application/octet-stream', 200, { 'Cache-Control': 'no-store' });
    }, { auth: false });
  };
}
