// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeIpc, type FakeIpc } from './testing/fake-ipc';

type AuthState = typeof import('./auth-state');
type Login = typeof import('./login-screen');
let state: AuthState;
let login: Login;
let calls: Array<{ url: string; init: RequestInit }>;
let routes: Record<string, (init: RequestInit) => Response | Promise<Response>>;
let shell: FakeIpc | null = null;

const BASE = 'https://svc.example.com';
const ME = { user_id: 'usr_1', name: 'Mira Halden', orgs: [{ id: 'o1', has_pod: true }] };
const json = (body: unknown, status = 200) => new Response(JSON.stringify(body), { status });
const count = (path: string) => calls.filter((c) => new URL(c.url, BASE).pathname === path).length;

async function load({ inShell = false } = {}) {
  if (inShell) shell = installFakeIpc();
  vi.resetModules();
  state = await import('./auth-state');
  login = await import('./login-screen');
}

function storeToken(token = 'tok-1', refresh?: string) {
  const put = (k: string, v: string) => (shell ? shell.kv.set(k, v) : localStorage.setItem(k, v));
  put('lyrvan.tok.access', token);
  put('lyrvan.tok.expires_at', String(Date.now() + 3_600_000));
  if (refresh) put('lyrvan.tok.refresh', refresh);
}

beforeEach(() => {
  localStorage.clear();
  localStorage.setItem('lyrvan.api.base', BASE);
  calls = [];
  routes = { '/api/mobile/me': () => json(ME) };
  vi.stubGlobal('fetch', vi.fn(async (input: RequestInfo | URL, init: RequestInit = {}) => {
    const url = typeof input === 'string' ? input : input instanceof URL ? input.href : input.url;
    calls.push({ url, init });
    const route = routes[new URL(url, BASE).pathname];
    return route ? route(init) : new Response('{}', { status: 200 });
  }));
});
afterEach(async () => {
  // A failed request leaves the reach probe's timer running; it must not ask
  // for the user in the next test.
  (await import('./service-reach')).resetServiceReach();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  shell?.uninstall();
  shell = null;
});

describe('isUnauthorized', () => {
  it.each([
    [{ status: 401 }, true],
    [{ status: 403 }, false],
    [new Error('api 401: nope'), true],
    ['request failed (401)', true],
    [new Error('HTTP401'), true],
    [new Error('code 4010'), false],
    [new Error('14012'), false],
    [new Error('UNAUTHENTICATED'), true],
    [{ message: 'No valid session or bearer token' }, true],
    [new Error('forbidden'), false],
    [null, false],
  ])('%j → %s', (err, expected) => {
    expect(state.isUnauthorized(err)).toBe(expected);
  });
  beforeEach(() => load());
});

describe('the 401 watch', () => {
  beforeEach(async () => {
    await load();
    storeToken();
    state.installUnauthorizedWatch();
  });

  it('starts a check for 401s of the mobile and desktop APIs on any host, not for other paths', async () => {
    routes['/api/orgs/o1/me/scopes'] = () => json({}, 401);
    routes['/api/desktop/chat'] = () => json({}, 401);
    await fetch(`${BASE}/api/orgs/o1/me/scopes`);
    await vi.waitFor(() => expect(count('/api/mobile/me')).toBe(0));
    await fetch(new Request('https://elsewhere.example.org/api/desktop/chat'));
    await vi.waitFor(() => expect(count('/api/mobile/me')).toBe(1));
    await vi.waitFor(() => expect(state.authState.value).toBe('authed'));
  });

  it('starts exactly one check for twenty 401s that arrive while it runs', async () => {
    let releaseMe!: () => void;
    routes['/api/mobile/me'] = () => new Promise((ok) => (releaseMe = () => ok(json(ME))));
    routes['/api/mobile/notes'] = () => json({ error: 'unauthenticated' }, 401);
    const { apiGet } = await import('./api');
    await Promise.allSettled(Array.from({ length: 20 }, () => apiGet('/api/mobile/notes')));
    await vi.waitFor(() => expect(releaseMe).toBeTypeOf('function'));
    releaseMe();
    await vi.waitFor(() => expect(state.authState.value).toBe('authed'));
    expect(count('/api/mobile/notes')).toBe(20);
    expect(count('/api/mobile/me')).toBe(1);
  });
});

describe('refreshAuthState', () => {
  it.each([
    ['keeps a session the service cannot be reached for', () => Promise.reject(new TypeError('Failed to fetch')), undefined, 'authed', 0],
    ['keeps a session when the service fails otherwise', () => json({}, 503), undefined, 'authed', 0],
    ['goes to sign-in when a token without refresh token is rejected', () => json({}, 401), undefined, 'anon', 0],
    ['refreshes once and goes to sign-in when the token stays rejected', () => json({}, 401), 'rt-1', 'anon', 1],
  ])('%s', async (_label, me, refresh, expected, refreshes) => {
    await load();
    storeToken('tok-1', refresh);
    routes['/api/mobile/me'] = me;
    routes['/oauth2/token'] = () => json({ access_token: 'tok-2', refresh_token: 'rt-2' });
    await state.refreshAuthState();
    expect(state.authState.value).toBe(expected);
    expect(count('/oauth2/token')).toBe(refreshes);
    expect(localStorage.getItem('lyrvan.tok.access')).toBe(refreshes ? 'tok-2' : 'tok-1'); // nothing signs out
  });

  it('signs in with the refreshed token when the first was rejected', async () => {
    await load();
    storeToken('tok-old', 'rt-1');
    routes['/api/mobile/me'] = (init) =>
      (init.headers as Record<string, string>).Authorization === 'Bearer tok-new' ? json(ME) : json({}, 401);
    routes['/oauth2/token'] = () => json({ access_token: 'tok-new' });
    await state.refreshAuthState();
    expect(state.authState.value).toBe('authed');
    expect(count('/api/mobile/me')).toBe(2);
  });

  it('runs the start-up work once, on the page\'s first check when it finds a token, before "/api/mobile/me" answers', async () => {
    await load();
    const runs: string[] = [];
    state.onStartToken(() => runs.push(`start, ${count('/api/mobile/me')} asked`));
    storeToken();
    let answerMe = () => {};
    routes['/api/mobile/me'] = () => new Promise<Response>((ok) => (answerMe = () => ok(json(ME))));
    const first = state.refreshAuthState();
    await vi.waitFor(() => expect(count('/api/mobile/me')).toBe(1));
    expect(runs).toEqual(['start, 0 asked']);
    answerMe();
    await first;
    expect(state.authState.value).toBe('authed');
    routes['/api/mobile/me'] = () => json(ME);
    await state.refreshAuthState();
    expect(runs).toHaveLength(1);
  });

  it('runs no start-up work when the first check finds no token', async () => {
    await load({ inShell: true });
    const runs: number[] = [];
    state.onStartToken(() => runs.push(1));
    await state.refreshAuthState();
    storeToken();
    await state.refreshAuthState();
    expect(state.authState.value).toBe('authed');
    expect(runs).toEqual([]);
  });

  it('with the token refused, ends its check only once what the start-up work asked has answered', async () => {
    await load();
    storeToken();
    routes['/api/mobile/me'] = () => json({}, 401);
    let answerEarly = () => {};
    const early = new Promise<void>((ok) => (answerEarly = ok));
    state.onStartToken(() => early);
    let ended = false;
    const check = state.refreshAuthState().then(() => (ended = true));
    await vi.waitFor(() => expect(count('/api/mobile/me')).toBe(1));
    await new Promise((ok) => setTimeout(ok, 0));
    expect(ended).toBe(false);
    answerEarly();
    await check;
    expect(state.authState.value).toBe('anon');
  });

  it('in a browser, probes the cookie session below the stored base', async () => {
    await load();
    await state.refreshAuthState();
    expect(state.authState.value).toBe('authed');
    const probe = calls[0];
    expect(probe.url).toBe(`${BASE}/api/mobile/me`);
    expect(probe.init).toMatchObject({ credentials: 'include', cache: 'no-store', headers: { Accept: 'application/json' } });
    routes['/api/mobile/me'] = () => json({}, 401);
    await state.refreshAuthState();
    expect(state.authState.value).toBe('anon');
  });

  it('inside the shell, goes to sign-in without a token and without a request', async () => {
    await load({ inShell: true });
    await state.refreshAuthState();
    expect(state.authState.value).toBe('anon');
    expect(calls).toHaveLength(0);
  });
});

describe('initAuth', () => {
  it('reports a callback with a wrong state as "login callback failed" and leaves the state alone', async () => {
    await load({ inShell: true });
    storeToken();
    shell!.kv.set('lyrvan.pkce.state', 'expected');
    shell!.currentDeepLink = ['lyrvan://auth/callback?code=c&state=forged'];
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    await state.initAuth();
    await vi.waitFor(() => expect(errors).toHaveBeenCalledWith('login callback failed', expect.any(Error)));
    expect(String(errors.mock.calls[0][1])).toContain('oidc state mismatch');
    expect(state.authState.value).toBe('authed');
    expect(count('/oauth2/token')).toBe(0);
  });
});

describe('login screen actions', () => {
  beforeEach(() => load({ inShell: true }));

  it('does nothing for a blank token, and stores no base for a blank base', async () => {
    login.tokenText.value = '   ';
    await login.connect();
    expect(shell!.kv.size).toBe(0);
    expect(calls).toHaveLength(0);
    login.tokenText.value = ' plx_good ';
    login.baseText.value = '  ';
    localStorage.removeItem('lyrvan.api.base');
    await login.connect();
    expect(shell!.kv.get('lyrvan.tok.access')).toBe('plx_good');
    expect(localStorage.getItem('lyrvan.api.base')).toBeNull();
    expect(login.tokenText.value).toBe('');
    expect(login.loginError.value).toBeNull();
  });

  it('marks a pasted token as connecting while the service is asked, not as a browser sign-in', async () => {
    let answer!: () => void;
    routes['/api/mobile/me'] = () => new Promise<Response>((ok) => (answer = () => ok(json(ME))));
    login.tokenText.value = 'plx_good';
    const connecting = login.connect();
    await vi.waitFor(() => expect(count('/api/mobile/me')).toBe(1));
    expect(login.loginBusy.value).toBe('connect');
    answer();
    await connecting;
    expect(login.loginBusy.value).toBeNull();
    expect(state.authState.value).toBe('authed');
  });

  it('returns to the login screen with a message when the service rejects the pasted token', async () => {
    routes['/api/mobile/me'] = () => json({ error: 'unauthenticated' }, 401);
    login.tokenText.value = 'plx_mistyped';
    await login.connect();
    expect(state.authState.value).toBe('anon');
    expect(login.loginError.value).toBe(login.TOKEN_REJECTED_TEXT);
    expect(login.loginBusy.value).toBeNull();
  });

  it('starts afresh when the pasted base differs from the one in use, and shows an unsafe base as an error', async () => {
    const reload = vi.fn();
    login.tokenText.value = 'plx_good';
    login.baseText.value = 'https://other.example.com/';
    await login.connect(reload);
    expect(reload).toHaveBeenCalledTimes(1);
    expect(localStorage.getItem('lyrvan.api.base')).toBe('https://other.example.com');
    login.tokenText.value = 'plx_good';
    login.baseText.value = 'http://other.example.com';
    await login.connect(reload);
    expect(login.loginError.value).toMatch(/https/);
    expect(reload).toHaveBeenCalledTimes(1);
  });

  it('opens the identity provider from the shell, and the console in a browser', async () => {
    await login.signIn();
    expect(shell!.opened[0]).toMatch(/\/oauth2\/authorize\?response_type=code&/);
    shell!.uninstall();
    const open = vi.spyOn(window, 'open').mockReturnValue(null);
    await login.signIn();
    expect(open).toHaveBeenCalledWith(`${BASE}/console`, '_blank', 'noopener');
    expect(login.consoleOpened.value).toBe(true);
  });
});
