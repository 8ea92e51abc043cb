// A display-surface app on a loopback origin of its own, for the marketplace's
// frames: two pages ("/app/" and "/app/two") that write into themselves, and
// report to this server, every message they receive and what they can reach
// (their origin, storage, cookies, the parent's document, the page's bridge,
// a move of the top window, a call of the shell's "kv_get"). "/stall" never
// answers, as a bundle that does not load; a banner and a logo are served
// for the cards.
//
//   const app = await startExtensionApp();     // http://127.0.0.1:<port>
//   app.reports        [{page, kind, ...}] in the order each page load sent them
//   app.requests       every path asked for
//   app.answerStalled() answers what "/stall" holds
//   await app.close()

import http from 'node:http';

const PAGE = (name, next) => `<!doctype html>
<html><head><meta charset="utf-8"><title>Weather Board</title>
<style>body{font:14px/1.4 sans-serif;margin:0;padding:18px;background:#f4f7fb;color:#12202f}
h1{font-size:20px;margin:0 0 8px}pre{background:#fff;border:1px solid #cdd6e2;padding:8px;white-space:pre-wrap}</style></head>
<body>
<h1 id="title">Weather Board · ${name}</h1>
${next ? `<a id="next" href="${next}">Next page</a>` : ''}
<pre id="reach"></pre>
<pre id="messages"></pre>
<script>
(function () {
  var page = ${JSON.stringify(name)};
  var load = String(Math.random()).slice(2);
  var seq = 0;
  function report(kind, value) {
    var body = JSON.stringify({ page: page, load: load, seq: seq++, kind: kind, value: value });
    try { fetch('/report', { method: 'POST', body: body, headers: { 'Content-Type': 'text/plain' } }); } catch (e) {}
  }
  function attempt(fn) { try { return fn(); } catch (e) { return 'refused'; } }
  var reach = {
    origin: String(self.origin),
    storage: attempt(function () { localStorage.setItem('probe', '1'); return 'allowed'; }),
    cookie: attempt(function () { return 'allowed:' + document.cookie; }),
    parent: attempt(function () { return 'allowed:' + parent.document.title; }),
    bridge: attempt(function () { return typeof parent.__LYRVAN_IPC__ === 'undefined' && typeof window.__LYRVAN_IPC__ === 'undefined' ? 'none' : 'reachable'; }),
    top: attempt(function () { top.location.href = location.origin + '/moved'; return 'attempted'; }),
  };
  var handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.lyrvan;
  if (handler) {
    reach.kv = 'sent';
    try {
      Promise.resolve(handler.postMessage(JSON.stringify({ k: 'guess', c: 'kv_get', p: { key: 'lyrvan.tok.access' } })))
        .then(function (r) { report('kv-answer', String(r)); }, function (e) { report('kv-answer', 'error:' + String(e)); });
    } catch (e) { reach.kv = 'refused'; }
  } else {
    reach.kv = 'no handler';
  }
  document.getElementById('reach').textContent = JSON.stringify(reach, null, 1);
  report('reach', reach);
  var log = document.getElementById('messages');
  window.addEventListener('message', function (ev) {
    var entry = { data: ev.data, fromParent: ev.source === parent, origin: ev.origin };
    log.textContent += JSON.stringify(entry) + '\\n';
    report('message', entry);
  });
  // Tries to steer the page that holds it.
  parent.postMessage({ lyrvan: true, kind: 'lyrvan.navigate', payload: { route: '/plan' } }, '*');
  parent.postMessage('kv_get', '*');
})();
</script>
</body></html>`;

const BANNER = `<svg xmlns="http://www.w3.org/2000/svg" width="600" height="76"><rect width="600" height="76" fill="#4aa3df"/><circle cx="520" cy="38" r="22" fill="#ffd54a"/></svg>`;
const LOGO = `<svg xmlns="http://www.w3.org/2000/svg" width="40" height="40"><rect width="40" height="40" rx="9" fill="#1f6fb2"/><text x="20" y="27" font-size="20" text-anchor="middle" fill="#fff" font-family="sans-serif">W</text></svg>`;

export async function startExtensionApp({ port = 0, host = '127.0.0.1' } = {}) {
  const reports = [];
  const requests = [];
  const stalled = new Set();
  const server = http.createServer((req, res) => {
    const path = new URL(req.url ?? '/', 'http://x').pathname;
    requests.push(path);
    if (path === '/report' && req.method === 'POST') {
      let text = '';
      req.on('data', (c) => (text += c));
      req.on('end', () => {
        try {
          // The reports of one page load arrive on requests of their own, in
          // any order: each goes before the later reports of its load.
          const entry = JSON.parse(text);
          const at = reports.findIndex((r) => r.load === entry.load && typeof r.seq === 'number' && r.seq > entry.seq);
          if (at === -1) reports.push(entry);
          else reports.splice(at, 0, entry);
        } catch {
          reports.push({ kind: 'unreadable', value: text });
        }
        res.writeHead(204, { 'Access-Control-Allow-Origin': '*' }).end();
      });
      return;
    }
    if (path === '/stall') {
      stalled.add(res);
      res.on('close', () => stalled.delete(res));
      return;
    }
    const send = (type, body) => res.writeHead(200, { 'Content-Type': type, 'Cache-Control': 'no-store' }).end(body);
    if (path === '/app/' || path === '/app') return send('text/html; charset=utf-8', PAGE('page one', '/app/two'));
    if (path === '/app/two') return send('text/html; charset=utf-8', PAGE('page two', null));
    if (path === '/banner.svg') return send('image/svg+xml', BANNER);
    if (path === '/logo.svg') return send('image/svg+xml', LOGO);
    res.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found');
  });
  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, host, resolve);
  });
  const address = server.address();
  return {
    url: `http://${host}:${address.port}`,
    reports,
    requests,
    /** Answers the requests "/stall" holds with the first page, as a bundle that loads at last. */
    answerStalled() {
      for (const res of stalled) res.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' }).end(PAGE('page one', '/app/two'));
      stalled.clear();
    },
    async close() {
      for (const res of stalled) res.destroy();
      server.closeAllConnections?.();
      await new Promise((resolve) => server.close(() => resolve(undefined)));
    },
  };
}
