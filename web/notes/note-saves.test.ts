// @vitest-environment jsdom
// The save queue against a fetch whose answers the test holds and releases,
// under a fake clock: one write in flight, the newest text next, failures
// kept, a new document's POST folded into one PUT, and the last keep-alive
// write as the page goes away.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

vi.mock('../foundation/offline-queue', () => ({ enqueue: vi.fn(async () => 1) }));

type Saves = typeof import('./note-saves');
let saves: Saves;
let orgs: typeof import('../foundation/orgs');
let flushing: typeof import('../foundation/page-flush');

interface Call {
  method: string;
  url: string;
  body: string;
  headers: Record<string, string>;
  keepalive: boolean;
  answer(status?: number, body?: unknown): Promise<void>;
}
let calls: Call[];

const tick = () => vi.advanceTimersByTimeAsync(0);

beforeEach(async () => {
  vi.useFakeTimers();
  localStorage.clear();
  localStorage.setItem('lyrvan.api.base', 'https://svc.example.com');
  localStorage.setItem('lyrvan.active.org', 'org_a');
  calls = [];
  vi.stubGlobal('fetch', vi.fn((url: string, init: RequestInit) => new Promise<Response>((resolve) => {
    calls.push({
      method: init.method ?? 'GET',
      url,
      body: String(init.body ?? ''),
      headers: init.headers as Record<string, string>,
      keepalive: init.keepalive === true,
      async answer(status = 200, body: unknown = { ok: true }) {
        resolve(new Response(JSON.stringify(body), { status }));
        await tick();
      },
    });
  })));
  vi.resetModules();
  saves = await import('./note-saves');
  orgs = await import('../foundation/orgs');
  flushing = await import('../foundation/page-flush');
});
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

const NOTE_URL = 'https://svc.example.com/api/mobile/vault/file?path=notes%2Fplan.md';
const opts = (extra: Partial<import('./note-saves').SaveOptions> = {}) => ({ org: 'org_a', mutationIds: true, ...extra });

describe('one document', () => {
  it('keeps one write in flight; only the newest waiting text goes next, each with its own mutation id', async () => {
    const saved: string[] = [];
    const doc = saves.openSaves('notes/plan.md', opts({ onSaved: (_p, t) => saved.push(t) }));
    const events: string[] = [];
    doc.watch((e) => events.push(e.kind));
    doc.stage('one', 900);
    await vi.advanceTimersByTimeAsync(899);
    expect(calls).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(calls.map((c) => [c.method, c.url, c.body])).toEqual([['PUT', NOTE_URL, 'one']]);
    doc.stage('two', 900);
    doc.stage('three', 900);
    await vi.advanceTimersByTimeAsync(5000);
    expect(calls).toHaveLength(1); // "three" is due but waits for the write in flight
    expect(doc.unsent()).toEqual({ text: 'three', failed: false });
    await calls[0].answer();
    expect(calls.map((c) => c.body)).toEqual(['one', 'three']);
    await calls[1].answer();
    expect(saved).toEqual(['one', 'three']);
    expect(events).toEqual(['start', 'saved', 'start', 'saved']);
    const ids = calls.map((c) => c.headers['X-Lyrvan-Mutation-Id']);
    expect(ids[0]).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-7[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    expect(new Set(ids).size).toBe(2);
    expect(calls[0].headers['Content-Type']).toBe('text/markdown; charset=utf-8');
    expect(doc.busy).toBe(false);
  });

  it('names the organisation it was opened under, whatever is stored later; lists send no mutation id', async () => {
    const doc = saves.openSaves('lists/a.md', { org: 'org_a', mutationIds: false });
    localStorage.setItem('lyrvan.active.org', 'org_b'); // another tab switched
    doc.stage('| a |', 600);
    await vi.advanceTimersByTimeAsync(600);
    expect(calls[0].headers['X-Lyrvan-Active-Org']).toBe('org_a');
    expect(calls[0].headers['X-Lyrvan-Mutation-Id']).toBeUndefined();
    expect(calls[0].url).not.toContain('org=');
  });

  it('keeps a failed text unsent until a flush sends it again; a newer edit replaces it', async () => {
    const doc = saves.openSaves('notes/plan.md', opts());
    const failures: unknown[] = [];
    doc.watch((e) => e.kind === 'failed' && failures.push(e.error));
    doc.stage('lost?', 0);
    await tick();
    await calls[0].answer(500, { error: 'boom' });
    expect(failures[0]).toMatchObject({ status: 500 });
    expect(doc.unsent()).toEqual({ text: 'lost?', failed: true });
    expect(doc.busy).toBe(false); // nothing retries by itself
    await doc.settled();
    doc.flush();
    await tick();
    expect(calls.map((c) => c.body)).toEqual(['lost?', 'lost?']);
    doc.stage('newer', 900); // typed while the retry runs
    await calls[1].answer(503);
    expect(doc.unsent()).toEqual({ text: 'newer', failed: false });
    await vi.advanceTimersByTimeAsync(900);
    await calls[2].answer();
    expect(doc.unsent()).toBeNull();
  });

  it('gives a reopened path the same handle, which settles once its writes ended', async () => {
    const first = saves.openSaves('notes/plan.md', opts());
    first.stage('edit', 900);
    first.flush();
    const again = saves.openSaves('notes/plan.md', opts());
    expect(again).toBe(first);
    expect(saves.peekSaves('notes/plan.md', 'org_b')).toBeUndefined();
    let done = false;
    void again.settled().then(() => (done = true));
    await tick();
    expect(done).toBe(false);
    await calls[0].answer();
    expect(done).toBe(true);
  });

  it('drops unsent text on discard and answers once the write in flight ended', async () => {
    const doc = saves.openSaves('notes/plan.md', opts());
    doc.stage('a', 0);
    doc.stage('b', 900);
    let ended = false;
    void saves.discard('notes/plan.md').then(() => (ended = true));
    await vi.advanceTimersByTimeAsync(5000);
    expect(ended).toBe(false);
    await calls[0].answer(500);
    expect(ended).toBe(true);
    expect(calls).toHaveLength(1);
    expect(doc.unsent()).toBeNull(); // a deleted note's failed text is not kept
  });
});

describe('a new document', () => {
  const create = { url: '/api/mobile/notes', body: (text: string) => ({ title: 'T', body: text, folder: 'notes' }) };

  it('POSTs once, then folds everything typed meanwhile into one PUT of the newest text to the answered path', async () => {
    const doc = saves.openSaves('', opts({ create }));
    const events: string[] = [];
    doc.watch((e) => events.push(e.kind === 'path' ? `path ${e.path}` : e.kind));
    doc.stage('x\n', 900);
    await vi.advanceTimersByTimeAsync(900);
    expect(calls[0]).toMatchObject({ method: 'POST', url: 'https://svc.example.com/api/mobile/notes', body: '{"title":"T","body":"x\\n","folder":"notes"}' });
    doc.stage('xy\n', 900);
    await vi.advanceTimersByTimeAsync(900);
    doc.stage('xyz\n', 900); // not yet due when the answer comes
    await vi.advanceTimersByTimeAsync(300);
    await calls[0].answer(200, { path: 'notes/T.md' });
    expect(calls.map((c) => [c.method, c.url, c.body]).slice(1)).toEqual([['PUT', 'https://svc.example.com/api/mobile/vault/file?path=notes%2FT.md', 'xyz\n']]);
    await vi.advanceTimersByTimeAsync(2000);
    expect(calls).toHaveLength(2);
    await calls[1].answer();
    expect(events).toEqual(['start', 'path notes/T.md', 'saved', 'start', 'saved']);
    expect(doc.path).toBe('notes/T.md');
    expect(saves.peekSaves('notes/T.md')).toBe(doc);
  });

  it.each([
    ['no path', {}],
    ['an empty path', { path: '' }],
    ['a ".." segment', { path: 'notes/../x.md' }],
    ['a backslash', { path: 'notes\\x.md' }],
  ])('takes an answer with %s as a failure and POSTs again on the next save', async (_label, answer) => {
    const doc = saves.openSaves('', opts({ create }));
    const events: string[] = [];
    doc.watch((e) => events.push(e.kind));
    doc.stage('x', 0);
    await tick();
    await calls[0].answer(200, answer);
    expect(events).toEqual(['start', 'failed']);
    expect(doc.path).toBe('');
    doc.stage('x2', 0);
    await tick();
    expect(calls.map((c) => c.method)).toEqual(['POST', 'POST']);
  });
});

describe('leaving', () => {
  it('sends keep-alive writes of the unsent texts on pagehide, a large one left to the flush', async () => {
    const small = saves.openSaves('notes/plan.md', opts());
    const big = saves.openSaves('notes/big.md', opts());
    small.stage('pending', 900);
    big.stage('x'.repeat(70_000), 900);
    window.dispatchEvent(new Event('pagehide'));
    expect(calls.map((c) => [c.url, c.body, c.keepalive, c.headers['X-Lyrvan-Active-Org']])).toEqual([[NOTE_URL, 'pending', true, 'org_a']]);
  });

  it('flushes every unsent text as a normal write before the page goes, whatever its size, and says whether all were written', async () => {
    const BIG_URL = 'https://svc.example.com/api/mobile/vault/file?path=notes%2Fbig.md';
    saves.openSaves('notes/plan.md', opts()).stage('pending', 900);
    saves.openSaves('notes/big.md', opts()).stage('x'.repeat(100_000), 900);
    let saved: boolean | undefined;
    void flushing.flushEverything().then((v) => (saved = v));
    await tick();
    expect(calls.map((c) => [c.url, c.body.length, c.keepalive])).toEqual([[NOTE_URL, 7, false], [BIG_URL, 100_000, false]]);
    await calls[0].answer();
    await calls[1].answer(503);
    await tick();
    expect(saved).toBe(false);
    // The refused text is sent again by the next flush, which then finds nothing unsaved.
    void flushing.flushEverything().then((v) => (saved = v));
    await tick();
    expect(calls.slice(2).map((c) => [c.url, c.body.length])).toEqual([[BIG_URL, 100_000]]);
    await calls[2].answer();
    await tick();
    expect(saved).toBe(true);
  });

  it('holds an organisation switch until every document flushed, its writes naming the old organisation', async () => {
    const doc = saves.openSaves('notes/plan.md', opts());
    doc.stage('before the switch', 900);
    const reload = vi.fn();
    const switching = orgs.switchOrg('org_b', reload);
    await tick();
    expect(calls.map((c) => [c.body, c.headers['X-Lyrvan-Active-Org']])).toEqual([['before the switch', 'org_a']]);
    expect(reload).not.toHaveBeenCalled();
    await calls[0].answer();
    await switching;
    expect(reload).toHaveBeenCalledOnce();
    expect(localStorage.getItem('lyrvan.active.org')).toBe('org_b');
  });
});
