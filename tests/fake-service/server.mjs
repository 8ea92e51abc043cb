// The local service: a stand-in for the hosted service that speaks its
// endpoints as the page calls them, for tests and for running the program
// against sample data on loopback.
//
//   const svc = await startFakeService({ port: 0 });
//   svc.url        'http://127.0.0.1:<port>'
//   svc.log        every request (method, path, headers, body, status, and
//                  closedAt / closedEarly once its connection has gone)
//   svc.switches   answers tests force: status, latency, 429, chunked streams,
//                  held requests the test releases or fails (switches.hold), and
//                  a service that is away (switches.refuseConnections)
//   svc.gauge      requests in flight per path and the most seen at once
//   svc.data       the sample data (seed.mjs), changed by writes
//   svc.identity   codes, tokens and sessions (identity.mjs)
//   await svc.close()
//
// Endpoints live in route modules (routes/*.mjs), registered from the list in
// routes/index.mjs. A module exports `default function (r, service)` and adds
// handlers with r.get / r.post / r.put / r.patch / r.delete (pattern, handler,
// options). Patterns are paths with ":name" segments and an optional trailing
// "*". Handlers get a call record and answer a reply from http.mjs:
//
//   call = { method, path, query, params, headers, body (Buffer), text(), json(),
//            form(), auth: { user, via }, org, user, data, service, url }
//
// Paths under "/api/" need a bearer token or the session cookie (401 otherwise)
// and check the "X-Lyrvan-Active-Org" header (403 for an organisation the user
// is not in); `{ auth: false }` opens a route to anyone.

import http from 'node:http';
import { error, isStreamCut, isStreamGate, parseCookies, readBody, sleep, sseFrame } from './http.mjs';
import { createIdentity } from './identity.mjs';
import { routeModules } from './routes/index.mjs';
import { seed } from './seed.mjs';

const ALLOW_HEADERS = 'Authorization, Content-Type, Accept, X-Lyrvan-Active-Org, X-Lyrvan-Mutation-Id, Cache-Control';
const EXPOSE_HEADERS = 'Retry-After, Content-Type, Content-Length, X-Lyrvan-Request-Id';
const ALLOW_METHODS = 'GET, POST, PUT, PATCH, DELETE, OPTIONS';

/** Matches a path against a switch or log pattern: exact text, "prefix*", RegExp or function. */
export function pathMatches(pattern, path) {
  if (pattern === undefined || pattern === null) return true;
  if (pattern instanceof RegExp) return pattern.test(path);
  if (typeof pattern === 'function') return !!pattern(path);
  if (pattern.endsWith('*')) return path.startsWith(pattern.slice(0, -1));
  return path === pattern;
}

function methodMatches(method, wanted) {
  return !wanted || wanted.toUpperCase() === method;
}

/**
 * Whether a request fits a switch's { method?, path, query? }; `query` names
 * parameters the request must carry with exactly those values.
 */
function requestMatches(spec, method, url) {
  return (
    methodMatches(method, spec.method) &&
    pathMatches(spec.path, url.pathname) &&
    Object.entries(spec.query || {}).every(([name, value]) => url.searchParams.get(name) === value)
  );
}

function compilePattern(pattern) {
  const names = [];
  let re = '';
  let rest = pattern;
  const tail = rest.endsWith('*');
  if (tail) rest = rest.slice(0, -1);
  for (const part of rest.split(/(:[A-Za-z_]\w*)/)) {
    if (part.startsWith(':')) {
      names.push(part.slice(1));
      re += '([^/]+)';
    } else {
      re += part.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
    }
  }
  return { regex: new RegExp('^' + re + (tail ? '(.*)' : '') + '$'), names, tail };
}

class RequestLog {
  constructor() {
    this.entries = [];
  }
  /** Entries of a method (or any, with null) and a path pattern. */
  filter(method, path) {
    return this.entries.filter((e) => methodMatches(e.method, method) && pathMatches(path, e.path));
  }
  count(method, path) {
    return this.filter(method, path).length;
  }
  last(method, path) {
    const all = this.filter(method, path);
    return all[all.length - 1];
  }
  clear() {
    this.entries.length = 0;
  }
}

/**
 * Parks matching requests until the test lets each go, in any order:
 *   const h = svc.switches.hold({ method: 'PUT', path: '/api/mobile/vault/file', times: 1 });
 *   await h.arrived(1);        // resolves once one request is parked
 *   h.release(0);              // the first parked request goes on to its route
 *   h.fail(1, 500, 'boom');    // the second is answered with that status
 *   h.releaseAll(); h.stop();  // stop() also frees whatever is still parked
 * `times` counts how many requests it parks (default: every match until stop).
 */
function createHold(spec, onStop) {
  const waiters = [];
  const hold = {
    id: 0,
    method: spec.method,
    path: spec.path,
    query: spec.query,
    remaining: spec.times === undefined ? Infinity : spec.times,
    /** Every request parked so far: { entry, settled }. */
    parked: [],
    stopped: false,
    takes(method, url) {
      return !this.stopped && this.remaining > 0 && requestMatches(this, method, url);
    },
    park(entry) {
      this.remaining -= 1;
      return new Promise((resolve) => {
        this.parked.push({ entry, settled: false, resolve });
        for (const w of waiters.splice(0)) w();
      });
    },
    /** Resolves once `n` requests (in all) have been parked. */
    arrived(n = 1) {
      if (this.parked.length >= n) return Promise.resolve(this.parked.slice(0, n).map((p) => p.entry));
      return new Promise((resolve) => {
        const check = () => (this.parked.length >= n ? resolve(this.parked.slice(0, n).map((p) => p.entry)) : waiters.push(check));
        waiters.push(check);
      });
    },
    /** Parked requests not yet let go. */
    pending() {
      return this.parked.filter((p) => !p.settled).length;
    },
    settle(index, verdict) {
      const p = this.parked[index];
      if (!p) throw new Error(`hold: no parked request #${index} (parked ${this.parked.length})`);
      if (p.settled) return;
      p.settled = true;
      p.resolve(verdict);
    },
    release(index = 0) {
      this.settle(index, null);
    },
    fail(index = 0, status = 500, body = 'held request failed') {
      this.settle(index, { status, body });
    },
    releaseAll() {
      this.parked.forEach((_, i) => this.settle(i, null));
    },
    stop() {
      this.stopped = true;
      this.releaseAll();
      onStop(this);
    },
  };
  return hold;
}

/**
 * Requests in flight per path, from arrival until the answer is written, and
 * the most seen at once since the last reset (switches.reset resets it too).
 * Preflights are not counted: they are the browser's, not the page's.
 *   svc.gauge.highest('/api/mobile/vault/file')   // 6
 */
function createGauge() {
  const now = new Map();
  const high = new Map();
  return {
    enter(path) {
      const n = (now.get(path) ?? 0) + 1;
      now.set(path, n);
      if (n > (high.get(path) ?? 0)) high.set(path, n);
    },
    leave(path) {
      now.set(path, (now.get(path) ?? 1) - 1);
    },
    inFlight(path) {
      return now.get(path) ?? 0;
    },
    highest(path) {
      return high.get(path) ?? 0;
    },
    /** Forgets the marks; requests still in flight count as the new ones. */
    reset() {
      high.clear();
      for (const [path, n] of now) if (n > 0) high.set(path, n);
    },
  };
}

function createSwitches(gauge) {
  let holdIds = 0;
  return {
    /** Requests parked until the test lets them go (see createHold). */
    holds: [],
    hold(spec) {
      const h = createHold(spec, (done) => {
        const at = this.holds.indexOf(done);
        if (at !== -1) this.holds.splice(at, 1);
      });
      h.id = ++holdIds;
      this.holds.push(h);
      return h;
    },
    /** Delay before every answer, in milliseconds. */
    latencyMs: 0,
    /** { size, delayMs }: every event stream is sent in pieces of `size` bytes. */
    streamChunk: null,
    /** Lifetime of issued access tokens, in seconds. */
    accessTokenTtlS: 3600,
    /** When true, token answers carry no refresh token. */
    omitRefreshToken: false,
    /**
     * When true the service is away: every request (but the control routes)
     * has its connection dropped without an answer, as a stopped service's
     * would, and is logged with `refused: true`.
     */
    refuseConnections: false,
    /**
     * Bytes after which a large body (over 1 MiB) stops being sent until the
     * client goes away or the switches are reset; null sends it whole. A
     * client that needs only the start of a body must still close the
     * connection for its answer to be logged as cut short.
     */
    stallLargeBodiesAt: null,
    /** Wakes every large body stalled by `stallLargeBodiesAt`. */
    stalled: new Set(),
    /**
     * Forced answers, first match wins:
     *   { method?, path, query?, status?, headers?, body?, delayMs?, times? }
     * A rule without status only delays. `times` counts down; 0 retires it.
     */
    rules: [],
    respond(rule) {
      this.rules.push({ ...rule });
      return this;
    },
    delay(path, delayMs, extra = {}) {
      return this.respond({ path, delayMs, ...extra });
    },
    rateLimit(path, retryAfter, extra = {}) {
      return this.respond({
        path, status: 429, headers: { 'Retry-After': String(retryAfter) },
        body: { error: 'rate_limited', message: 'slow down' }, ...extra,
      });
    },
    reset() {
      this.latencyMs = 0;
      this.streamChunk = null;
      this.accessTokenTtlS = 3600;
      this.omitRefreshToken = false;
      this.refuseConnections = false;
      this.stallLargeBodiesAt = null;
      for (const wake of [...this.stalled]) wake();
      this.rules.length = 0;
      for (const h of [...this.holds]) h.stop();
      gauge.reset();
    },
  };
}

function isLoopbackOrigin(origin) {
  try {
    const u = new URL(origin);
    if (u.protocol !== 'http:' && u.protocol !== 'https:') return true; // the desktop shell's own scheme
    return ['127.0.0.1', 'localhost', '[::1]'].includes(u.hostname);
  } catch {
    return false;
  }
}

export async function startFakeService({
  port = 0,
  host = '127.0.0.1',
  pageOrigins,
  data = seed(),
  personalTokens,
  routes = routeModules,
  control = false,
  quiet = true,
} = {}) {
  const log = new RequestLog();
  const gauge = createGauge();
  const switches = createSwitches(gauge);
  const identity = createIdentity({
    userId: data.user.id,
    orgIds: data.orgs.map((o) => o.id),
    personalTokens,
    switches,
  });
  const table = [];
  const service = { url: '', log, switches, gauge, data, identity, close: null };

  const router = {};
  for (const method of ['get', 'post', 'put', 'patch', 'delete']) {
    router[method] = (pattern, handler, options = {}) => {
      const route = { method: method.toUpperCase(), ...compilePattern(pattern), pattern, handler, options };
      const same = table.findIndex((t) => t.method === route.method && t.pattern === pattern);
      if (same === -1) table.push(route);
      else table[same] = route;
      return router;
    };
  }
  for (const mod of routes) mod(router, service);
  if (control) controlRoutes(router, service);

  const originAllowed = (origin) =>
    !!origin && (pageOrigins ? pageOrigins.includes(origin) : isLoopbackOrigin(origin));

  function corsHeaders(origin) {
    if (!originAllowed(origin)) return {};
    return {
      'Access-Control-Allow-Origin': origin,
      'Access-Control-Allow-Credentials': 'true',
      'Access-Control-Expose-Headers': EXPOSE_HEADERS,
      Vary: 'Origin',
    };
  }

  async function handle(req, res) {
    const url = new URL(req.url, 'http://fake.invalid');
    const origin = req.headers.origin;
    const cors = corsHeaders(origin);
    const headers = Object.fromEntries(Object.entries(req.headers).map(([k, v]) => [k.toLowerCase(), String(v)]));
    const entry = {
      at: Date.now(), method: req.method, path: url.pathname, query: url.search, url: url.pathname + url.search,
      headers, origin: origin || null, body: '', status: 0,
    };
    // A request enters the log with its body read, so a test that sees it
    // counted also sees what it carried.
    let logged = false;
    const enter = () => {
      if (!logged) log.entries.push(entry);
      logged = true;
    };
    // When the connection goes, and whether the answer had been written out by then.
    res.on('close', () => {
      entry.closedAt = Date.now();
      entry.closedEarly = !res.writableFinished;
    });

    if (switches.refuseConnections && !url.pathname.startsWith('/__control/')) {
      entry.refused = true;
      enter();
      req.socket.destroy();
      return;
    }

    const finish = async (reply) => {
      entry.status = reply.status;
      entry.answeredAt = Date.now();
      await writeReply(res, reply, { ...cors, ...(reply.headers || {}) }, switches, entry);
    };

    if (req.method === 'OPTIONS') {
      const preflight = originAllowed(origin)
        ? { 'Access-Control-Allow-Methods': ALLOW_METHODS, 'Access-Control-Allow-Headers': ALLOW_HEADERS, 'Access-Control-Max-Age': '600' }
        : {};
      enter();
      return finish({ status: 204, headers: preflight });
    }

    let body;
    try {
      body = await readBody(req);
    } finally {
      entry.body = body ? body.toString('utf8') : '';
      enter();
    }

    if (switches.latencyMs > 0) await sleep(switches.latencyMs);
    const hold = switches.holds.find((h) => h.takes(req.method, url));
    if (hold) {
      entry.held = true;
      const verdict = await hold.park(entry);
      if (verdict) {
        const isText = typeof verdict.body === 'string';
        return finish({
          status: verdict.status,
          headers: { 'Content-Type': isText ? 'text/plain; charset=utf-8' : 'application/json' },
          body: isText ? verdict.body : JSON.stringify(verdict.body),
        });
      }
    }
    const rule = switches.rules.find(
      (r) => (r.times === undefined || r.times > 0) && requestMatches(r, req.method, url),
    );
    if (rule) {
      if (rule.times !== undefined) rule.times -= 1;
      if (rule.delayMs) await sleep(rule.delayMs);
      if (rule.status !== undefined) {
        const isText = typeof rule.body === 'string' || rule.body === undefined;
        return finish({
          status: rule.status,
          headers: { 'Content-Type': isText ? 'text/plain; charset=utf-8' : 'application/json', ...(rule.headers || {}) },
          body: rule.body === undefined ? '' : isText ? rule.body : JSON.stringify(rule.body),
        });
      }
    }

    let route = null;
    let match = null;
    for (const r of table) {
      if (r.method !== req.method) continue;
      match = r.regex.exec(url.pathname);
      if (match) {
        route = r;
        break;
      }
    }
    if (!route) return finish(error(404, 'not_found', `no route for ${req.method} ${url.pathname}`));

    const params = {};
    route.names.forEach((name, i) => {
      params[name] = decodeURIComponent(match[i + 1]);
    });
    if (route.tail) params.rest = match[route.names.length + 1];

    const call = {
      method: req.method, path: url.pathname, query: url.searchParams, params, headers, url, body,
      text: () => body.toString('utf8'),
      json: () => JSON.parse(body.toString('utf8') || 'null'),
      form: () => new URLSearchParams(body.toString('utf8')),
      cookies: parseCookies(req.headers.cookie),
      auth: null, user: null, org: null, data, service,
    };

    const needsAuth = route.options.auth ?? url.pathname.startsWith('/api/');
    if (needsAuth) {
      call.auth = identity.authenticate(headers.authorization, call.cookies);
      if (!call.auth) return finish(error(401, 'unauthenticated', 'no valid session or bearer token'));
      entry.via = call.auth.via;
      call.user = data.user;
      const wanted = headers['x-lyrvan-active-org'] || call.query.get('org') || '';
      if (wanted && !data.orgs.some((o) => o.id === wanted)) {
        return finish(error(403, 'forbidden', 'not a member of this organisation'));
      }
      call.org = wanted || (data.orgs.find((o) => o.has_pod) || data.orgs[0]).id;
    }

    try {
      const reply = await route.handler(call);
      return finish(reply || error(500, 'no_reply', 'handler answered nothing'));
    } catch (err) {
      if (err instanceof SyntaxError) return finish(error(400, 'bad_request', 'body is not valid JSON'));
      return finish(error(500, 'internal', String(err && err.message ? err.message : err)));
    }
  }

  const sockets = new Set();
  const server = http.createServer((req, res) => {
    const counted = req.method !== 'OPTIONS' ? new URL(req.url, 'http://fake.invalid').pathname : null;
    if (counted !== null) gauge.enter(counted);
    handle(req, res)
      .catch((err) => {
        if (!quiet) console.error('fake service:', err);
        if (!res.headersSent) res.writeHead(500);
        res.end();
      })
      .finally(() => {
        if (counted !== null) gauge.leave(counted);
      });
  });
  server.on('connection', (s) => {
    sockets.add(s);
    s.on('close', () => sockets.delete(s));
  });
  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, host, resolve);
  });
  const addr = server.address();
  service.url = `http://${host}:${addr.port}`;
  service.close = () =>
    new Promise((resolve) => {
      for (const s of sockets) s.destroy();
      server.close(() => resolve());
    });
  return service;
}

// Bodies larger than this go out piece by piece as the client reads them, so
// a client that stops reading early leaves the answer cut short in the log
// (`entry.cutShort`, with `entry.bytesSent`).
const LARGE_BODY = 1 << 20;
const BODY_PIECE = 64 * 1024;

/** Resolves on the first of `events`, then stops listening. */
function once(res, events) {
  return new Promise((resolve) => {
    const done = () => {
      for (const e of events) res.off(e, done);
      resolve();
    };
    for (const e of events) res.on(e, done);
  });
}

async function writeLarge(res, body, entry, switches) {
  let sent = 0;
  const stallAt = switches.stallLargeBodiesAt;
  while (sent < body.length && !res.destroyed) {
    if (stallAt !== null && sent >= stallAt) {
      let wake;
      const woken = new Promise((resolve) => (wake = resolve));
      switches.stalled.add(wake);
      await Promise.race([once(res, ['close']), woken]);
      switches.stalled.delete(wake);
      if (!res.destroyed) res.destroy();
      break;
    }
    const piece = body.subarray(sent, sent + BODY_PIECE);
    const flowing = res.write(piece);
    sent += piece.length;
    if (!flowing) await once(res, ['drain', 'close']);
  }
  if (!res.destroyed) {
    res.end();
    if (!res.writableFinished && !res.destroyed) await once(res, ['finish', 'close']);
  }
  entry.bytesSent = sent;
  entry.cutShort = res.destroyed && !res.writableFinished;
}

/** Writes events one at a time, waiting at each gate and cutting the socket at a cut mark. */
async function writeEventsInTurn(res, events, chunk) {
  for (const ev of events) {
    if (res.destroyed) return;
    if (isStreamGate(ev)) {
      await ev.pass();
      continue;
    }
    if (isStreamCut(ev)) {
      // What was written goes out first; then the connection drops without an end.
      await new Promise((resolve) => setImmediate(resolve));
      const socket = res.socket;
      if (socket && socket.writableLength > 0) await new Promise((resolve) => socket.once('drain', resolve));
      res.destroy();
      return;
    }
    const bytes = Buffer.from(sseFrame(ev), 'utf8');
    const size = chunk?.size || bytes.length;
    for (let at = 0; at < bytes.length; at += size) {
      if (res.destroyed) return;
      res.write(bytes.subarray(at, at + size));
      if (chunk?.delayMs) await sleep(chunk.delayMs);
    }
  }
  if (!res.destroyed) res.end();
}

async function writeReply(res, reply, headers, switches, entry) {
  if (reply.events) {
    res.writeHead(reply.status, headers);
    if (reply.events.some((ev) => isStreamGate(ev) || isStreamCut(ev))) {
      res.flushHeaders();
      await writeEventsInTurn(res, reply.events, reply.chunk || switches.streamChunk);
      return;
    }
    const bytes = Buffer.from(reply.events.map(sseFrame).join(''), 'utf8');
    const chunk = reply.chunk || switches.streamChunk;
    if (!chunk) {
      res.end(bytes);
      return;
    }
    for (let at = 0; at < bytes.length; at += chunk.size) {
      if (res.destroyed) return;
      res.write(bytes.subarray(at, at + chunk.size));
      if (chunk.delayMs) await sleep(chunk.delayMs);
    }
    res.end();
    return;
  }
  const body = reply.body === undefined ? undefined : Buffer.isBuffer(reply.body) ? reply.body : Buffer.from(String(reply.body), 'utf8');
  res.writeHead(reply.status, { ...headers, ...(body ? { 'Content-Length': String(body.length) } : {}) });
  if (body && body.length > LARGE_BODY) return writeLarge(res, body, entry, switches);
  res.end(body);
}

function controlRoutes(r, service) {
  // For a service started by main.mjs: tests in another process drive it here.
  const open = { auth: false };
  r.get('/__control/log', () => ({ status: 200, headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(service.log.entries) }), open);
  r.delete('/__control/log', () => {
    service.log.clear();
    return { status: 204 };
  }, open);
  r.post('/__control/switches', (call) => {
    const body = call.json() || {};
    for (const key of ['latencyMs', 'streamChunk', 'accessTokenTtlS', 'omitRefreshToken', 'refuseConnections']) {
      if (key in body) service.switches[key] = body[key];
    }
    for (const rule of body.rules || []) service.switches.respond(rule);
    return { status: 204 };
  }, open);
  r.delete('/__control/switches', () => {
    service.switches.reset();
    return { status: 204 };
  }, open);
  // Holds: POST {method?, path, times?} answers {id}; GET lists the parked
  // requests; release / fail let one go ({index, status?, body?}); DELETE stops it.
  const json = (value) => ({ status: 200, headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(value) });
  const holdOf = (call) => service.switches.holds.find((h) => h.id === Number(call.params.id));
  const gone = { status: 404, headers: { 'Content-Type': 'application/json' }, body: '{"error":"no_such_hold"}' };
  r.post('/__control/holds', (call) => {
    const body = call.json() || {};
    const h = service.switches.hold({ method: body.method, path: body.path, times: body.times });
    return json({ id: h.id });
  }, open);
  r.get('/__control/holds/:id', (call) => {
    const h = holdOf(call);
    if (!h) return gone;
    return json({ parked: h.parked.map((p, index) => ({ index, method: p.entry.method, url: p.entry.url, settled: p.settled })) });
  }, open);
  r.post('/__control/holds/:id/release', (call) => {
    const h = holdOf(call);
    if (!h) return gone;
    const { index = 0 } = call.json() || {};
    try {
      h.release(index);
    } catch (err) {
      return { status: 409, body: String(err.message) };
    }
    return { status: 204 };
  }, open);
  r.post('/__control/holds/:id/fail', (call) => {
    const h = holdOf(call);
    if (!h) return gone;
    const { index = 0, status = 500, body = 'held request failed' } = call.json() || {};
    try {
      h.fail(index, status, body);
    } catch (err) {
      return { status: 409, body: String(err.message) };
    }
    return { status: 204 };
  }, open);
  r.delete('/__control/holds/:id', (call) => {
    const h = holdOf(call);
    if (!h) return gone;
    h.stop();
    return { status: 204 };
  }, open);
}
