// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

const enqueue = vi.fn(async () => 1);
vi.mock('./offline-queue', () => ({ enqueue }));

type Api = typeof import('./api');
let api: Api;
let requests: Array<{ url: string; init: RequestInit }>;
let answer: (url: string, init: RequestInit) => Response | Promise<Response>;

// eslint-disable-next-line @typescript-eslint/no-explicit-any
const caught = (p: Promise<unknown>): Promise<any> => p.then(() => new Error('resolved'), (e) => e);
const headersOf = (i: number) => requests[i].init.headers as Record<string, string>;

beforeEach(async () => {
  localStorage.clear();
  localStorage.setItem('lyrvan.api.base', 'https://svc.example.com/');
  enqueue.mockClear();
  requests = [];
  answer = () => new Response('{"ok":true}', { status: 200 });
  vi.stubGlobal('fetch', vi.fn(async (url: string, init: RequestInit) => {
    requests.push({ url, init });
    return answer(url, init);
  }));
  vi.resetModules();
  api = await import('./api');
});
afterEach(() => {
  vi.unstubAllGlobals();
});

function signIn() {
  localStorage.setItem('lyrvan.tok.access', 'tok-1');
  localStorage.setItem('lyrvan.tok.expires_at', String(Date.now() + 3_600_000));
}

describe('requests', () => {
  it('sends neither header without a token or an organisation, and always sends cookies', async () => {
    await api.apiGet('/api/mobile/me');
    expect(requests[0].url).toBe('https://svc.example.com/api/mobile/me');
    expect(requests[0].init.credentials).toBe('include');
    expect(headersOf(0)).toEqual({ Accept: 'application/json' });
  });

  it('sends the bearer token and the active organisation, with the fixed headers laid over them', async () => {
    signIn();
    localStorage.setItem('lyrvan.active.org', 'org_a');
    await api.apiPost('/api/mobile/notes', { title: 'n' }, 'mid-1');
    await api.apiPut('/api/mobile/vault/file?path=a.md', '# a');
    await api.apiGetRaw('/api/mobile/vault/file?path=a.md');
    expect(requests[0].init.method).toBe('POST');
    expect(requests[0].init.body).toBe('{"title":"n"}');
    expect(headersOf(0)).toEqual({
      Authorization: 'Bearer tok-1',
      'X-Lyrvan-Active-Org': 'org_a',
      'Content-Type': 'application/json',
      Accept: 'application/json',
      'X-Lyrvan-Mutation-Id': 'mid-1',
    });
    expect(requests[1].init.body).toBe('# a');
    expect(headersOf(1)['Content-Type']).toBe('text/markdown; charset=utf-8');
    expect(headersOf(1)).not.toHaveProperty('X-Lyrvan-Mutation-Id');
    expect(headersOf(2)).toEqual({ Authorization: 'Bearer tok-1', 'X-Lyrvan-Active-Org': 'org_a' });
  });

  it('turns an answer outside 200-299 into ApiError with the whole body', async () => {
    const body = 'x'.repeat(500);
    answer = () => new Response(body, { status: 404 });
    for (const call of [() => api.apiGet('/p'), () => api.apiGetRaw('/p'), () => api.apiPatch('/p', {}), () => api.apiDelete('/p')]) {
      const err = await caught(call());
      expect(err).toBeInstanceOf(api.ApiError);
      expect(err.status).toBe(404);
      expect(err.payload).toBe(body);
      expect(err.message).toBe('api 404: ' + 'x'.repeat(200));
    }
  });

  it.each([
    ['204', () => new Response(null, { status: 204 })],
    ['205', () => new Response(null, { status: 205 })],
    ['200 with no body', () => new Response('', { status: 200 })],
  ])('resolves an empty %s answer to null in every JSON helper', async (_label, make) => {
    answer = make;
    expect(await api.apiGet('/p')).toBeNull();
    expect(await api.apiPost('/p', {})).toBeNull();
    expect(await api.apiPut('/p', 't')).toBeNull();
    expect(await api.apiPatch('/p', {})).toBeNull();
    expect(await api.apiDelete('/p')).toBeNull();
  });

  it('fails on a 2xx body that is not JSON', async () => {
    answer = () => new Response('<html>', { status: 200 });
    await expect(api.apiGet('/p')).rejects.toBeInstanceOf(SyntaxError);
  });

  it('treats 429 as ApiError for PATCH but RateLimitError for writes', async () => {
    answer = () => new Response('slow down', { status: 429, headers: { 'Retry-After': '120' } });
    const post = await caught(api.apiPost('/p', {}));
    expect(post).toBeInstanceOf(api.RateLimitError);
    expect(post.name).toBe('RateLimitError');
    expect(post.retryAfterMs).toBe(120_000);
    expect(post.payload).toBe('slow down');
    expect(post.message).toBe('rate_limited retry_after_ms=120000');
    await expect(api.apiPut('/p', 't')).rejects.toBeInstanceOf(api.RateLimitError);
    const patch = await caught(api.apiPatch('/p', {}));
    expect(patch).toBeInstanceOf(api.ApiError);
    expect(patch.status).toBe(429);
  });
});

describe('vault paths', () => {
  it('refuses a vault read, write or deletion of an unusable path before anything is sent or queued', async () => {
    vi.spyOn(navigator, 'onLine', 'get').mockReturnValue(false);
    const bad = '/api/mobile/vault/file?path=' + encodeURIComponent('notes/a\u0000.md');
    const calls = [
      api.apiGetRaw(bad),
      api.apiGet('/api/mobile/vault/tree?prefix=..'),
      api.apiPut(bad, '# a', undefined, 'mid-1'),
      api.apiPost(bad, {}, 'mid-2'),
      api.apiDelete('/api/mobile/vault/file?path=..%2Fx'),
      api.apiGetObjectUrl('/api/mobile/vault/file?path=a%5Cb'),
    ];
    for (const call of calls) expect(await caught(call)).toBeInstanceOf((await import('./safe-paths')).UnsafeVaultPathError);
    expect(requests).toEqual([]);
    expect(enqueue).not.toHaveBeenCalled();
  });
});

describe('call options', () => {
  it('puts another organisation, a keep-alive write and an abort signal on the request', async () => {
    signIn();
    localStorage.setItem('lyrvan.active.org', 'org_a');
    await api.apiGet('/api/mobile/me');
    // The stored token changes, but a keep-alive write reuses the last one sent without reading it again.
    localStorage.setItem('lyrvan.tok.access', 'tok-2');
    await api.apiPut('/api/mobile/vault/file?path=a.md', 'x', undefined, 'mid-2', { org: 'org_b', keepalive: true });
    const controller = new AbortController();
    await api.apiPost('/api/mobile/notes', {}, undefined, { signal: controller.signal, org: '' });
    expect(headersOf(1)).toMatchObject({ Authorization: 'Bearer tok-1', 'X-Lyrvan-Active-Org': 'org_b' });
    expect(requests[1].init.keepalive).toBe(true);
    expect(headersOf(2)).not.toHaveProperty('X-Lyrvan-Active-Org');
    expect(headersOf(2).Authorization).toBe('Bearer tok-2');
    expect(requests[2].init.signal).toBe(controller.signal);
    expect(requests[2].init.keepalive).toBeUndefined();
  });
});

describe('offline rule', () => {
  const offline = (value: boolean) => vi.spyOn(navigator, 'onLine', 'get').mockReturnValue(!value);

  it('queues a failed write that carries a mutation id while offline', async () => {
    offline(true);
    answer = () => Promise.reject(new TypeError('Failed to fetch'));
    await expect(api.apiPost('/api/mobile/notes', { a: 1 }, 'mid-1')).rejects.toBeInstanceOf(api.OfflineQueuedError);
    await expect(api.apiPut('/api/mobile/vault/file?path=n.md', '# n', undefined, 'mid-2')).rejects.toThrow('offline_queued');
    expect(enqueue.mock.calls).toEqual([
      ['/api/mobile/notes', { a: 1 }, 'mid-1', 'json'],
      ['/api/mobile/vault/file?path=n.md', { __text: '# n', __ct: 'text/markdown; charset=utf-8' }, 'mid-2', 'json'],
    ]);
  });

  it('passes the failure on without a mutation id, online, or for a 429', async () => {
    answer = () => Promise.reject(new TypeError('Failed to fetch'));
    offline(true);
    await expect(api.apiPost('/p', {})).rejects.toBeInstanceOf(TypeError);
    offline(false);
    await expect(api.apiPost('/p', {}, 'mid')).rejects.toBeInstanceOf(TypeError);
    offline(true);
    answer = () => new Response('', { status: 429 });
    await expect(api.apiPost('/p', {}, 'mid')).rejects.toBeInstanceOf(api.RateLimitError);
    expect(enqueue).not.toHaveBeenCalled();
  });

  it('fails with the database error when the queue cannot take the write', async () => {
    offline(true);
    answer = () => Promise.reject(new TypeError('Failed to fetch'));
    enqueue.mockRejectedValueOnce(new Error('indexedDB unavailable'));
    await expect(api.apiPost('/p', {}, 'mid')).rejects.toThrow('indexedDB unavailable');
  });
});

describe('parseRetryAfter', () => {
  const now = Date.UTC(2026, 5, 1, 12, 0, 0);
  it.each([
    ['120', 120_000],
    [' 7 ', 7_000],
    ['0', 0],
    ['600', 300_000],
    [new Date(now + 30_000).toUTCString(), 30_000],
    [new Date(now - 30_000).toUTCString(), 0],
    [new Date(now + 3_600_000).toUTCString(), 300_000],
    ['-5', 0],
    ['1.5', 0],
    ['soon', 0],
    ['', 0],
    [null, 0],
  ])('%j gives %i ms', (header, ms) => {
    expect(api.parseRetryAfter(header, now)).toBe(ms);
  });
});

describe('newMutationId', () => {
  const LAYOUT = /^[0-9a-f]{8}-[0-9a-f]{4}-7[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;

  it('makes 1,000 ids in the UUID v7 layout that stay ordered under a fixed clock', () => {
    const at = Date.UTC(2026, 0, 1);
    const ids = Array.from({ length: 1000 }, () => api.newMutationId(at));
    for (const id of ids) expect(id).toMatch(LAYOUT);
    expect(new Set(ids).size).toBe(1000);
    expect([...ids].sort()).toEqual(ids);
    expect(new Set(ids.map((id) => id.slice(0, 15))).size).toBe(1);
    expect(ids[0].slice(0, 13).replace('-', '')).toBe(at.toString(16).padStart(12, '0'));
  });

  it('keeps the order when the clock steps back', () => {
    const a = api.newMutationId(Date.UTC(2026, 0, 1, 0, 0, 1));
    const b = api.newMutationId(Date.UTC(2026, 0, 1, 0, 0, 0));
    const c = api.newMutationId(Date.UTC(2026, 0, 1, 0, 0, 2));
    expect([a, b, c].sort()).toEqual([a, b, c]);
    expect(c).toMatch(LAYOUT);
  });
});

describe('apiStream', () => {
  it('posts a body as JSON and yields the events of the answer', async () => {
    answer = () => new Response('data: {"delta":"a"}\n\ndata: {"done":true}\n\n', { status: 200 });
    const events: string[] = [];
    for await (const e of api.apiStream('/api/desktop/chat', { prompt: 'hi' })) events.push(e);
    expect(events).toEqual(['{"delta":"a"}', '{"done":true}']);
    expect(requests[0].init.method).toBe('POST');
    expect(headersOf(0)).toEqual({ Accept: 'text/event-stream', 'Content-Type': 'application/json' });
    for await (const e of api.apiStream('/api/mobile/audit/stream')) events.push(e);
    expect(requests[1].init.method).toBe('GET');
  });

  it('rejects with ApiError before the first event on a failed answer', async () => {
    answer = () => new Response('nope', { status: 503 });
    const it = api.apiStream('/api/mobile/audit/stream');
    const err = await caught(it.next());
    expect(err).toBeInstanceOf(api.ApiError);
    expect(err.status).toBe(503);
  });
});

describe('computeApiBase', () => {
  it.each([
    [null, 'https://x.example.com', ''],
    ['mobile.lyrvan.io', 'https://x.example.com', ''],
    ['console.lyrvan.io', null, ''],
    ['localhost', 'https://x.example.com/', 'https://x.example.com'],
    ['localhost', 'http://evil.example.com', 'https://app.lyrvan.io'],
    ['localhost', '', 'https://app.lyrvan.io'],
    ['localhost', null, 'https://app.lyrvan.io'],
  ])('a page at %s with the stored base %j uses %j', (host, stored, base) => {
    expect(api.computeApiBase(host, stored)).toBe(base);
  });
});
