// @vitest-environment jsdom
import { createHash } from 'node:crypto';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeIpc, type FakeIpc } from './testing/fake-ipc';

type Auth = typeof import('./auth');
let auth: Auth;
let shell: FakeIpc;
let tokenRequests: URLSearchParams[];
let tokenAnswer: () => Response;

const NOW = Date.UTC(2026, 0, 5, 12, 0, 0);
const json = (body: unknown, status = 200) =>
  new Response(JSON.stringify(body), { status, headers: { 'Content-Type': 'application/json' } });

beforeEach(async () => {
  localStorage.clear();
  vi.useFakeTimers({ now: NOW, toFake: ['Date'] });
  shell = installFakeIpc();
  tokenRequests = [];
  tokenAnswer = () => json({ access_token: 'at-new', refresh_token: 'rt-new', expires_in: 600 });
  vi.stubGlobal('fetch', vi.fn(async (url: string, init: RequestInit) => {
    expect(url).toMatch(/\/oauth2\/token$/);
    expect(init.credentials).toBe('omit');
    expect((init.headers as Record<string, string>)['Content-Type']).toBe('application/x-www-form-urlencoded');
    tokenRequests.push(new URLSearchParams(String(init.body)));
    await Promise.resolve();
    return tokenAnswer();
  }));
  vi.resetModules();
  auth = await import('./auth');
});
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
  shell.uninstall();
});

function storeTokens(values: Record<string, string>) {
  for (const [k, v] of Object.entries(values)) shell.kv.set(k, v);
}

describe('beginSignIn', () => {
  it('opens the authorisation URL with its query keys in order and a matching S256 challenge', async () => {
    await auth.beginSignIn();
    expect(shell.opened).toHaveLength(1);
    const url = new URL(shell.opened[0]);
    expect(url.origin + url.pathname).toBe('https://app.lyrvan.io/oauth2/authorize');
    expect([...url.searchParams.keys()]).toEqual([
      'response_type', 'client_id', 'redirect_uri', 'code_challenge', 'code_challenge_method', 'state', 'scope',
    ]);
    expect(url.search).toContain('redirect_uri=lyrvan%3A%2F%2Fauth%2Fcallback');
    expect(url.search).toContain('scope=openid+profile+email+org%3Aread+desktop');
    const verifier = shell.kv.get('lyrvan.pkce.verifier')!;
    const state = shell.kv.get('lyrvan.pkce.state')!;
    expect(verifier).toMatch(/^[A-Za-z0-9_-]{64}$/);
    expect(state).toMatch(/^[A-Za-z0-9_-]{22}$/);
    expect(url.searchParams.get('state')).toBe(state);
    const expected = createHash('sha256').update(verifier).digest('base64url');
    expect(url.searchParams.get('code_challenge')).toBe(expected);
    expect(url.searchParams.get('client_id')).toBe('lyrvan-desktop');
    expect(url.searchParams.get('code_challenge_method')).toBe('S256');
  });

  it('computes the same challenge without the platform digest', async () => {
    const { sha256Portable } = await import('./sha256');
    for (const text of ['', 'abc', 'x'.repeat(55), 'y'.repeat(56), 'z'.repeat(64), 'ünïcödé'.repeat(40)]) {
      const bytes = new TextEncoder().encode(text);
      expect(Buffer.from(sha256Portable(bytes)).toString('hex')).toBe(createHash('sha256').update(bytes).digest('hex'));
    }
  });
});

describe('getAccessToken and refreshes', () => {
  it.each([
    ['expires in 59 s', String(NOW + 59_000), 1],
    ['expires in 61 s', String(NOW + 61_000), 0],
    ['already expired', String(NOW - 1), 1],
    ['no stored expiry', null, 1],
    ['an expiry that is not a number', 'soon', 0],
  ])('a token that %s is refreshed %i time(s)', async (_label, expiry, refreshes) => {
    storeTokens({ 'lyrvan.tok.access': 'at-old', 'lyrvan.tok.refresh': 'rt-old' });
    if (expiry !== null) shell.kv.set('lyrvan.tok.expires_at', expiry);
    const token = await auth.getAccessToken();
    expect(tokenRequests).toHaveLength(refreshes);
    expect(token).toBe(refreshes ? 'at-new' : 'at-old');
  });

  it('sends the refresh form with the mobile client id and stores the answer', async () => {
    storeTokens({ 'lyrvan.tok.access': 'at-old', 'lyrvan.tok.refresh': 'rt-old', 'lyrvan.tok.expires_at': '0' });
    await auth.getAccessToken();
    expect([...tokenRequests[0].entries()]).toEqual([
      ['grant_type', 'refresh_token'], ['refresh_token', 'rt-old'], ['client_id', 'lyrvan-mobile'],
    ]);
    expect(shell.kv.get('lyrvan.tok.access')).toBe('at-new');
    expect(shell.kv.get('lyrvan.tok.refresh')).toBe('rt-new');
    expect(shell.kv.get('lyrvan.tok.expires_at')).toBe(String(NOW + 600_000));
  });

  it('keeps the old refresh token and assumes an hour when the answer names neither', async () => {
    tokenAnswer = () => json({ access_token: 'at-new' });
    storeTokens({ 'lyrvan.tok.access': 'at-old', 'lyrvan.tok.refresh': 'rt-old', 'lyrvan.tok.expires_at': '0' });
    await auth.getAccessToken();
    expect(shell.kv.get('lyrvan.tok.refresh')).toBe('rt-old');
    expect(shell.kv.get('lyrvan.tok.expires_at')).toBe(String(NOW + 3_600_000));
  });

  it('answers null after a failed refresh and keeps the stored token', async () => {
    tokenAnswer = () => json({ error: 'invalid_grant' }, 400);
    storeTokens({ 'lyrvan.tok.access': 'at-old', 'lyrvan.tok.refresh': 'rt-old', 'lyrvan.tok.expires_at': '0' });
    expect(await auth.getAccessToken()).toBeNull();
    await expect(auth.refreshAccessToken()).rejects.toThrow('refresh failed: 400');
    expect(shell.kv.get('lyrvan.tok.access')).toBe('at-old');
    shell.kv.delete('lyrvan.tok.refresh');
    await expect(auth.refreshAccessToken()).rejects.toThrow('no refresh token');
  });

  it('shares one refresh between five parallel callers', async () => {
    storeTokens({ 'lyrvan.tok.access': 'at-old', 'lyrvan.tok.refresh': 'rt-old', 'lyrvan.tok.expires_at': '0' });
    const tokens = await Promise.all(Array.from({ length: 5 }, () => auth.getAccessToken()));
    expect(tokenRequests).toHaveLength(1);
    expect(tokens).toEqual(Array(5).fill('at-new'));
  });

  it('uses the token another window refreshed while this one waited for the lock', async () => {
    storeTokens({ 'lyrvan.tok.access': 'at-old', 'lyrvan.tok.refresh': 'rt-old', 'lyrvan.tok.expires_at': '0' });
    const names: string[] = [];
    vi.stubGlobal('navigator', {
      ...navigator,
      locks: {
        request: async (name: string, cb: () => Promise<unknown>) => {
          names.push(name);
          // The other window holds the lock and rotates the tokens first.
          storeTokens({ 'lyrvan.tok.access': 'at-other', 'lyrvan.tok.refresh': 'rt-other', 'lyrvan.tok.expires_at': String(NOW + 3_600_000) });
          return cb();
        },
      },
    });
    expect(await auth.getAccessToken()).toBe('at-other');
    expect(tokenRequests).toHaveLength(0);
    expect(names).toEqual(['lyrvan.tok.refresh']);
  });
});

describe('completeSignIn', () => {
  const begin = () => storeTokens({ 'lyrvan.pkce.verifier': 'v'.repeat(64), 'lyrvan.pkce.state': 'state-1' });
  const callback = (q: string) => `lyrvan://auth/callback?${q}`;

  it('exchanges the code with the desktop client, stores the token set and consumes the PKCE values', async () => {
    begin();
    tokenAnswer = () => json({ access_token: 'at-1', refresh_token: 'rt-1', expires_in: 900, user_id: 'usr_1', org_ids: ['org_a'] });
    await auth.completeSignIn(callback('code=c1&state=state-1'));
    expect([...tokenRequests[0].entries()]).toEqual([
      ['grant_type', 'authorization_code'], ['code', 'c1'], ['code_verifier', 'v'.repeat(64)],
      ['client_id', 'lyrvan-desktop'], ['redirect_uri', 'lyrvan://auth/callback'],
    ]);
    expect(shell.kv.get('lyrvan.tok.access')).toBe('at-1');
    expect(shell.kv.get('lyrvan.tok.expires_at')).toBe(String(NOW + 900_000));
    expect(JSON.parse(shell.kv.get('lyrvan.tok.identity')!)).toEqual({ user_id: 'usr_1', org_ids: ['org_a'] });
    expect(shell.kv.has('lyrvan.pkce.verifier') || shell.kv.has('lyrvan.pkce.state')).toBe(false);
    // The same callback again (the current deep link after a reload) sends nothing.
    await expect(auth.completeSignIn(callback('code=c1&state=state-1'))).rejects.toThrow('oidc state mismatch');
    expect(tokenRequests).toHaveLength(1);
    expect(shell.kv.get('lyrvan.tok.access')).toBe('at-1');
  });

  it.each([
    ['no code', 'state=state-1', 'missing code'],
    ['another state', 'code=c1&state=forged', 'oidc state mismatch'],
    ['no state', 'code=c1', 'oidc state mismatch'],
  ])('refuses a callback with %s before any request', async (_label, query, message) => {
    begin();
    await expect(auth.completeSignIn(callback(query))).rejects.toThrow(message);
    expect(tokenRequests).toHaveLength(0);
    expect(shell.kv.has('lyrvan.tok.access')).toBe(false);
    expect(shell.kv.get('lyrvan.pkce.state')).toBe('state-1'); // the real callback may still come
  });

  it('refuses an empty state even when the stored state is empty too', async () => {
    storeTokens({ 'lyrvan.pkce.verifier': 'v'.repeat(64), 'lyrvan.pkce.state': '' });
    await expect(auth.completeSignIn(callback('code=c1&state='))).rejects.toThrow('oidc state mismatch');
    expect(tokenRequests).toHaveLength(0);
  });

  it('fails on a missing verifier and on a refused exchange, consuming the PKCE values either way', async () => {
    shell.kv.set('lyrvan.pkce.state', 'state-1');
    await expect(auth.completeSignIn(callback('code=c1&state=state-1'))).rejects.toThrow('missing pkce verifier');
    expect(shell.kv.has('lyrvan.pkce.state')).toBe(false);
    begin();
    tokenAnswer = () => json({ error: 'invalid_grant' }, 400);
    await expect(auth.completeSignIn(callback('code=c1&state=state-1'))).rejects.toThrow('token exchange failed: 400');
    expect(shell.kv.has('lyrvan.pkce.verifier') || shell.kv.has('lyrvan.pkce.state')).toBe(false);
  });

  it('sends one exchange when one callback arrives twice at once', async () => {
    begin();
    const url = callback('code=c1&state=state-1');
    const results = await Promise.allSettled([auth.completeSignIn(url), auth.completeSignIn(url)]);
    expect(results.map((r) => r.status)).toEqual(['fulfilled', 'rejected']);
    expect(tokenRequests).toHaveLength(1);
  });
});

describe('listenAuthCallback', () => {
  it('takes callbacks from the current deep link and from new-URL events, and nothing else', async () => {
    shell.currentDeepLink = ['lyrvan://open/notes', 'lyrvan://auth/callback?code=a&state=s'];
    const seen: string[] = [];
    const stop = await auth.listenAuthCallback((u) => void seen.push(u));
    await Promise.resolve();
    shell.emit('deep-link://new-url', ['lyrvan://open/plan']);
    shell.emit('deep-link://new-url', ['lyrvan://auth/callback?code=b&state=s']);
    stop();
    shell.emit('deep-link://new-url', ['lyrvan://auth/callback?code=c&state=s']);
    await vi.waitFor(() => expect(seen).toEqual(['lyrvan://auth/callback?code=a&state=s', 'lyrvan://auth/callback?code=b&state=s']));
  });

  it('listens to nothing outside the desktop shell', async () => {
    shell.uninstall();
    const stop = await auth.listenAuthCallback(() => {});
    stop();
    expect(shell.calls).toHaveLength(0);
  });
});

describe('connectWithToken', () => {
  it.each([
    ['a personal access token', 'plx_abc', 365 * 24 * 3_600_000],
    ['any other token', 'eyJhbGciOi.x.y', 3_600_000],
  ])('gives %s its lifetime and leaves the refresh token alone', async (_label, token, lifetime) => {
    shell.kv.set('lyrvan.tok.refresh', 'rt-earlier');
    await auth.connectWithToken(token);
    expect(shell.kv.get('lyrvan.tok.access')).toBe(token);
    expect(shell.kv.get('lyrvan.tok.expires_at')).toBe(String(NOW + lifetime));
    expect(shell.kv.get('lyrvan.tok.refresh')).toBe('rt-earlier');
    expect(localStorage.getItem('lyrvan.api.base')).toBeNull();
  });

  it.each([
    ['https://api.example.com/some/path/', 'https://api.example.com'],
    ['  https://API.Example.com:8443  ', 'https://api.example.com:8443'],
    ['http://127.0.0.1:8787/', 'http://127.0.0.1:8787'],
    ['http://localhost:3000', 'http://localhost:3000'],
  ])('stores the origin of the safe base %s', async (base, origin) => {
    await auth.connectWithToken('plx_abc', base);
    expect(localStorage.getItem('lyrvan.api.base')).toBe(origin);
  });

  it.each(['http://api.example.com', 'ftp://files.example.com', 'javascript:alert(1)', 'not a url', 'https://user:pw@api.example.com'])(
    'refuses the base %s and stores nothing',
    async (base) => {
      await expect(auth.connectWithToken('plx_abc', base)).rejects.toThrow(/https/);
      expect(shell.kv.size).toBe(0);
      expect(localStorage.getItem('lyrvan.api.base')).toBeNull();
    },
  );
});
