import { createHash, randomBytes } from 'node:crypto';
import { request } from 'node:http';
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { SAMPLE_PERSONAL_TOKEN } from './identity.mjs';
import { startFakeService, type FakeService } from './server.mjs';

let svc: FakeService;
const PAGE = 'http://127.0.0.1:5999';

beforeAll(async () => {
  svc = await startFakeService({ pageOrigins: [PAGE] });
});
afterAll(() => svc.close());
beforeEach(() => {
  svc.switches.reset();
  svc.log.clear();
});

const b64url = (b: Buffer) => b.toString('base64url');
const form = (fields: Record<string, string>) => ({
  method: 'POST',
  headers: { 'Content-Type': 'application/x-www-form-urlencoded' },
  body: new URLSearchParams(fields).toString(),
});

function authorizeUrl(overrides: Record<string, string | null> = {}, verifier = b64url(randomBytes(48))) {
  const q = new URLSearchParams({
    response_type: 'code', client_id: 'lyrvan-desktop', redirect_uri: 'lyrvan://auth/callback',
    code_challenge: b64url(createHash('sha256').update(verifier).digest()), code_challenge_method: 'S256',
    state: 'st-1', scope: 'openid profile email org:read desktop',
  });
  for (const [k, v] of Object.entries(overrides)) v === null ? q.delete(k) : q.set(k, v);
  return { url: `${svc.url}/oauth2/authorize?${q}`, verifier };
}

async function signIn() {
  const { url, verifier } = authorizeUrl();
  const res = await fetch(url, { redirect: 'manual' });
  const code = new URL(res.headers.get('location')!).searchParams.get('code')!;
  const tok = await fetch(`${svc.url}/oauth2/token`, form({
    grant_type: 'authorization_code', code, code_verifier: verifier, client_id: 'lyrvan-desktop', redirect_uri: 'lyrvan://auth/callback',
  }));
  return (await tok.json()) as { access_token: string; refresh_token: string; expires_in: number; user_id: string };
}

const me = (headers: Record<string, string> = {}) => fetch(`${svc.url}/api/mobile/me`, { headers });
const bearer = (t: string) => ({ Authorization: `Bearer ${t}` });

describe('identity provider', () => {
  it('redirects to the program with the code and state, and exchanges the code once for the right verifier', async () => {
    const { url, verifier } = authorizeUrl();
    const res = await fetch(url, { redirect: 'manual' });
    expect(res.status).toBe(302);
    const callback = new URL(res.headers.get('location')!);
    expect(callback.href.startsWith('lyrvan://auth/callback?code=')).toBe(true);
    expect(callback.searchParams.get('state')).toBe('st-1');
    const code = callback.searchParams.get('code')!;
    const exchange = (v: string) => fetch(`${svc.url}/oauth2/token`, form({
      grant_type: 'authorization_code', code, code_verifier: v, client_id: 'lyrvan-desktop', redirect_uri: 'lyrvan://auth/callback',
    }));
    const wrong = await exchange(b64url(randomBytes(48)));
    expect(wrong.status).toBe(400);
    expect((await wrong.json()).error).toBe('invalid_grant');
    // A code is good for one attempt: the right verifier after a wrong one fails too.
    expect((await exchange(verifier)).status).toBe(400);
  });

  it('issues a token set that opens the API', async () => {
    const tokens = await signIn();
    expect(tokens).toMatchObject({ expires_in: 3600, user_id: 'usr_mira' });
    expect((await me(bearer(tokens.access_token))).status).toBe(200);
  });

  it.each([
    ['an unknown client', { client_id: 'someone-else' }],
    ['another redirect URI', { redirect_uri: 'https://evil.example.com/cb' }],
    ['no state', { state: null }],
    ['a plain challenge', { code_challenge_method: 'plain' }],
    ['no challenge', { code_challenge: null }],
  ])('refuses an authorisation request with %s without redirecting', async (_label, overrides) => {
    const res = await fetch(authorizeUrl(overrides).url, { redirect: 'manual' });
    expect(res.status).toBe(400);
    expect(res.headers.get('location')).toBeNull();
  });

  it('rotates refresh tokens for the mobile client, and a reused one revokes the sign-in', async () => {
    const first = await signIn();
    const refresh = (token: string, client = 'lyrvan-mobile') =>
      fetch(`${svc.url}/oauth2/token`, form({ grant_type: 'refresh_token', refresh_token: token, client_id: client }));
    expect((await refresh(first.refresh_token, 'lyrvan-desktop')).status).toBe(401);
    const res = await refresh(first.refresh_token);
    expect(res.status).toBe(200);
    const second = await res.json();
    expect(second.refresh_token).not.toBe(first.refresh_token);
    expect((await me(bearer(second.access_token))).status).toBe(200);
    expect((await refresh(first.refresh_token)).status).toBe(400);
    expect((await me(bearer(second.access_token))).status).toBe(401);
    expect((await refresh(second.refresh_token)).status).toBe(400);
  });

  it('refuses a token request that is not a form', async () => {
    const res = await fetch(`${svc.url}/oauth2/token`, { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: '{}' });
    expect(res.status).toBe(400);
  });
});

describe('API authentication', () => {
  it('accepts a bearer token or the console cookie, and refuses a bad bearer even with a cookie', async () => {
    const none = await me();
    expect(none.status).toBe(401);
    expect(await none.json()).toEqual({ error: 'unauthenticated', message: 'no valid session or bearer token' });
    expect((await me(bearer(SAMPLE_PERSONAL_TOKEN))).status).toBe(200);
    const consolePage = await fetch(`${svc.url}/console`);
    const cookie = consolePage.headers.get('set-cookie')!;
    expect(cookie).toMatch(/^lyrvan_session=[^;]+; Path=\/; HttpOnly; SameSite=Lax$/);
    const session = cookie.split(';')[0];
    expect((await me({ Cookie: session })).status).toBe(200);
    expect((await me({ Cookie: session, ...bearer('at_forged') })).status).toBe(401);
    expect(svc.log.entries.map((e) => e.via).filter(Boolean)).toEqual(['personal-token', 'cookie']);
  });

  it('checks the organisation header', async () => {
    const ok = await me({ ...bearer(SAMPLE_PERSONAL_TOKEN), 'X-Lyrvan-Active-Org': 'org_fernhill' });
    expect((await ok.json()).active_org).toBe('org_fernhill');
    expect((await me({ ...bearer(SAMPLE_PERSONAL_TOKEN), 'X-Lyrvan-Active-Org': 'org_elsewhere' })).status).toBe(403);
  });
});

describe('CORS', () => {
  it('answers a preflight of the page origin with credentials and every request header the page sends', async () => {
    const res = await fetch(`${svc.url}/api/mobile/notes`, {
      method: 'OPTIONS',
      headers: { Origin: PAGE, 'Access-Control-Request-Method': 'POST', 'Access-Control-Request-Headers': 'authorization,x-lyrvan-mutation-id' },
    });
    expect(res.status).toBe(204);
    expect(res.headers.get('access-control-allow-origin')).toBe(PAGE);
    expect(res.headers.get('access-control-allow-credentials')).toBe('true');
    for (const h of ['Authorization', 'Content-Type', 'X-Lyrvan-Active-Org', 'X-Lyrvan-Mutation-Id']) {
      expect(res.headers.get('access-control-allow-headers')).toContain(h);
    }
  });

  it('exposes Retry-After on answers to the page origin only', async () => {
    svc.switches.rateLimit('/api/mobile/notes', 120);
    const res = await fetch(`${svc.url}/api/mobile/notes`, { method: 'POST', headers: { Origin: PAGE } });
    expect(res.status).toBe(429);
    expect(res.headers.get('retry-after')).toBe('120');
    expect(res.headers.get('access-control-expose-headers')).toContain('Retry-After');
    const other = await fetch(`${svc.url}/api/mobile/me`, { headers: { Origin: 'http://127.0.0.1:1' } });
    expect(other.headers.get('access-control-allow-origin')).toBeNull();
  });
});

describe('switches and log', () => {
  it('forces answers for a limited number of times, first matching rule first', async () => {
    svc.switches.respond({ method: 'GET', path: '/api/mobile/me', status: 503, body: 'down', times: 1 });
    svc.switches.respond({ path: '/api/mobile/*', status: 418 });
    const auth = bearer(SAMPLE_PERSONAL_TOKEN);
    expect((await me(auth)).status).toBe(503);
    expect((await me(auth)).status).toBe(418);
    expect(svc.log.count('GET', '/api/mobile/me')).toBe(2);
    expect(svc.log.last('GET', '/api/mobile/me')!.status).toBe(418);
  });

  it('forces answers and parks requests only where the query carries the named values', async () => {
    svc.switches.respond({ method: 'GET', path: '/api/mobile/vault/file', query: { path: 'lists/costs.md' }, status: 500, times: 1 });
    const file = (path: string) =>
      fetch(`${svc.url}/api/mobile/vault/file?path=${encodeURIComponent(path)}`, { headers: bearer(SAMPLE_PERSONAL_TOKEN) });
    expect((await file('lists/other.md')).status).not.toBe(500);
    expect((await file('lists/costs.md')).status).toBe(500);
    expect((await file('lists/costs.md')).status).not.toBe(500);

    const hold = svc.switches.hold({ method: 'GET', path: '/api/mobile/vault/file', query: { path: 'lists/held.md' }, times: 1 });
    expect((await file('lists/other.md')).status).not.toBe(500);
    const held = file('lists/held.md');
    await hold.arrived(1);
    hold.fail(0, 503, 'held');
    expect((await held).status).toBe(503);
    hold.stop();
  });

  it('drops every connection unanswered while refusing, and answers again once switched back', async () => {
    const auth = bearer(SAMPLE_PERSONAL_TOKEN);
    svc.switches.refuseConnections = true;
    await expect(me(auth)).rejects.toThrow(TypeError);
    expect(svc.log.last('GET', '/api/mobile/me')).toMatchObject({ refused: true, status: 0 });
    svc.switches.refuseConnections = false;
    expect((await me(auth)).status).toBe(200);
  });

  it('sends event streams framed "data: <json>" and in pieces when asked', async () => {
    svc.switches.streamChunk = { size: 7, delayMs: 2 };
    const pieces: string[] = [];
    await new Promise<void>((done, fail) => {
      const req = request(`${svc.url}/api/mobile/ingest-jobs/stream`, { headers: bearer(SAMPLE_PERSONAL_TOKEN) }, (res) => {
        expect(res.headers['content-type']).toMatch(/^text\/event-stream/);
        res.setEncoding('utf8');
        res.on('data', (c: string) => pieces.push(c));
        res.on('end', () => done());
      });
      req.on('error', fail);
      req.end();
    });
    expect(pieces.length).toBeGreaterThan(3);
    const body = pieces.join('');
    expect(body.endsWith('data: {"done":true}\n\n')).toBe(true);
    expect(body.split('\n\n').filter(Boolean).every((e) => e.startsWith('data: {'))).toBe(true);
  });
});

describe('holds', () => {
  it('parks matching requests until the test frees each, in any order, and logs answer times', async () => {
    const auth = bearer(SAMPLE_PERSONAL_TOKEN);
    const hold = svc.switches.hold({ method: 'GET', path: '/api/mobile/me', times: 2 });
    const first = me(auth);
    const second = me(auth);
    await hold.arrived(2);
    expect(svc.log.filter('GET', '/api/mobile/me').map((e) => e.answeredAt)).toEqual([undefined, undefined]);
    hold.fail(1, 503, 'later');
    expect((await second).status).toBe(503);
    hold.release(0);
    expect((await first).status).toBe(200);
    // Past `times`, requests pass straight through.
    expect((await me(auth)).status).toBe(200);
    const [a, b] = svc.log.filter('GET', '/api/mobile/me');
    expect(b.answeredAt!).toBeLessThanOrEqual(a.answeredAt!);
  });

  it('frees what is still parked when the switches are reset', async () => {
    const hold = svc.switches.hold({ path: '/api/mobile/me' });
    const parked = me(bearer(SAMPLE_PERSONAL_TOKEN));
    await hold.arrived(1);
    svc.switches.reset();
    expect((await parked).status).toBe(200);
    expect(svc.switches.holds).toEqual([]);
  });
});

describe('in-flight gauge', () => {
  it('counts the requests of each path until answered, keeps the most at once, and forgets it on reset', async () => {
    const auth = bearer(SAMPLE_PERSONAL_TOKEN);
    const hold = svc.switches.hold({ path: '/api/mobile/me', times: 3 });
    const parked = [me(auth), me(auth), me(auth)];
    await hold.arrived(3);
    expect(svc.gauge.inFlight('/api/mobile/me')).toBe(3);
    hold.release(0);
    await parked[0];
    expect(svc.gauge.inFlight('/api/mobile/me')).toBe(2);
    await fetch(`${svc.url}/api/mobile/orgs`, { headers: auth });
    expect([svc.gauge.highest('/api/mobile/me'), svc.gauge.highest('/api/mobile/orgs'), svc.gauge.inFlight('/api/mobile/orgs')]).toEqual([3, 1, 0]);
    // A preflight is not the page's request.
    await fetch(`${svc.url}/api/mobile/orgs`, { method: 'OPTIONS', headers: { Origin: PAGE, 'Access-Control-Request-Method': 'GET' } });
    expect(svc.gauge.highest('/api/mobile/orgs')).toBe(1);
    svc.gauge.reset();
    expect(svc.gauge.highest('/api/mobile/me')).toBe(2); // still in flight
    hold.releaseAll();
    await Promise.all(parked);
    expect(svc.gauge.inFlight('/api/mobile/me')).toBe(0);
    svc.switches.reset();
    expect([svc.gauge.highest('/api/mobile/me'), svc.gauge.highest('/api/mobile/orgs')]).toEqual([0, 0]);
  });
});

describe('vault', () => {
  const auth = { ...bearer(SAMPLE_PERSONAL_TOKEN) };
  const file = (path: string, init: RequestInit = {}) =>
    fetch(`${svc.url}/api/mobile/vault/file?path=${encodeURIComponent(path)}`, { ...init, headers: { ...auth, ...(init.headers || {}) } });

  it('lists a folder, and writes, reads and removes a file within the organisation', async () => {
    const tree = await (await fetch(`${svc.url}/api/mobile/vault/tree?prefix=notes`, { headers: auth })).json();
    expect(tree.nodes.map((n: { name: string; is_dir: boolean }) => [n.name, n.is_dir])).toEqual([
      ['atlas', true], ['research', true], ['Ada Roux.md', false], ['welcome.md', false],
    ]);
    expect((await file('notes/new.md', { method: 'PUT', body: '# New', headers: { 'Content-Type': 'text/markdown' } })).status).toBe(200);
    expect(await (await file('notes/new.md')).text()).toBe('# New');
    const other = await fetch(`${svc.url}/api/mobile/vault/file?path=notes/new.md&org=org_fernhill`, { headers: auth });
    expect(other.status).toBe(404);
    expect((await file('notes/new.md', { method: 'DELETE' })).status).toBe(200);
    expect((await file('notes/new.md')).status).toBe(404);
    expect((await file('notes/../../etc/passwd')).status).toBe(400);
  });

  it('refuses "." and ".." segments and backslashes in every vault path', async () => {
    const refused = ['notes/../x.md', './notes', 'notes\\..\\x.md', 'notes\\x.md', '\\notes'];
    for (const path of refused) {
      expect((await file(path)).status, path).toBe(400);
      expect((await file(path, { method: 'PUT', body: 'x' })).status, path).toBe(400);
      expect((await file(path, { method: 'DELETE' })).status, path).toBe(400);
      const tree = await fetch(`${svc.url}/api/mobile/vault/tree?prefix=${encodeURIComponent(path)}`, { headers: auth });
      expect(tree.status, path).toBe(400);
    }
    expect(Object.keys(svc.data.vault.org_northwind).filter((p) => p.includes('\\'))).toEqual([]);
  });
});

describe('notes', () => {
  const create = (body: unknown, org?: string) =>
    fetch(`${svc.url}/api/mobile/notes${org ? `?org=${org}` : ''}`, {
      method: 'POST',
      headers: { ...bearer(SAMPLE_PERSONAL_TOKEN), 'Content-Type': 'application/json' },
      body: JSON.stringify(body),
    });

  it('writes <folder>/<title>.md, made unique with " 2", " 3", never replacing a file', async () => {
    const answers = [];
    for (const text of ['one', 'two', 'three']) answers.push(await (await create({ title: 'Plan', body: text, folder: 'drafts/x' })).json());
    expect(answers).toEqual([{ path: 'drafts/x/Plan.md' }, { path: 'drafts/x/Plan 2.md' }, { path: 'drafts/x/Plan 3.md' }]);
    expect(svc.data.vault.org_northwind['drafts/x/Plan.md'].content.toString()).toBe('one');
    expect(await (await create({ title: 'Garden plan', body: '', folder: 'notes' }, 'org_fernhill')).json()).toEqual({ path: 'notes/Garden plan.md' });
    expect(svc.data.vault.org_northwind['notes/Garden plan.md']).toBeUndefined();
  });

  it.each([
    [{ title: '', body: 'x', folder: 'notes' }],
    [{ title: '   ', body: 'x', folder: 'notes' }],
    [{ title: 'a/b', body: 'x', folder: 'notes' }],
    [{ title: 'ok', body: 'x', folder: '' }],
    [{ title: 'ok', body: 'x', folder: 'notes/../etc' }],
    [{ title: 'ok', body: 'x', folder: 'notes\\x' }],
    [{ title: 'ok', body: 'x' }],
  ])('refuses %j with 400', async (body) => {
    const before = Object.keys(svc.data.vault.org_northwind).length;
    expect((await create(body)).status).toBe(400);
    expect(Object.keys(svc.data.vault.org_northwind).length).toBe(before);
  });
});

describe('route modules', () => {
  it('let a later module take over an endpoint', async () => {
    const own = await startFakeService({
      routes: [
        (r: any) => r.get('/api/mobile/risks', () => ({ status: 200, body: 'first' })), // eslint-disable-line @typescript-eslint/no-explicit-any
        (r: any) => r.get('/api/mobile/risks', () => ({ status: 200, body: 'second' })), // eslint-disable-line @typescript-eslint/no-explicit-any
      ],
    });
    try {
      const res = await fetch(`${own.url}/api/mobile/risks`, { headers: bearer(SAMPLE_PERSONAL_TOKEN) });
      expect(await res.text()).toBe('second');
    } finally {
      await own.close();
    }
  });
});
