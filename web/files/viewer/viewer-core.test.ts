// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeIpc, type FakeIpc } from '../../foundation/testing/fake-ipc';
import { createViewerController, extOf, resolveRenderer, RendererRegistry, type ViewerController } from './viewer-core';
import type { DocumentHandle, MountContext, RendererEntry, ViewerState } from './viewer-types';
import { NO_CAPABILITIES } from './viewer-types';

describe('renderer resolution', () => {
  it.each([
    ['Report.PDF', 'pdf', 'pdf'],
    ['ops/Dockerfile', 'dockerfile', 'code'],
    ['config/.env', '.env', 'code'],
    ['a\\b\\Memo.DOCX', 'docx', 'docx'],
    ['archive/x.zip', 'zip', 'code'],
    ['Makefile', 'makefile', 'code'],
    ['notes/README', 'readme', 'code'],
    ['deck.Pptx', 'pptx', 'office-convert'],
    ['data/figures.tsv', 'tsv', 'csv'],
    ['pics/photo.JPeG', 'jpeg', 'image'],
    ['site/index.xhtml', 'xhtml', 'html'],
    ['notes/plan.mdx', 'mdx', 'markdown'],
    ['book.ods', 'ods', 'sheet'],
  ])('%s has the key %s and opens in "%s"', (path, key, renderer) => {
    expect(extOf(path)).toBe(key);
    expect(resolveRenderer({ path }).id).toBe(renderer);
  });

  it('lists nine renderers in order and gives no extension to two of them', () => {
    expect(RendererRegistry.renderers.map((r) => r.id)).toEqual(['pdf', 'office-convert', 'docx', 'sheet', 'csv', 'image', 'html', 'markdown', 'code']);
    const all = RendererRegistry.renderers.flatMap((r) => r.extensions);
    expect(new Set(all).size).toBe(all.length);
  });
});

interface Deferred<T> {
  promise: Promise<T>;
  resolve(v: T): void;
  reject(e: unknown): void;
}
function deferred<T>(): Deferred<T> {
  let resolve!: (v: T) => void;
  let reject!: (e: unknown) => void;
  const promise = new Promise<T>((a, b) => ((resolve = a), (reject = b)));
  return { promise, resolve, reject };
}
const flush = () => new Promise((r) => setTimeout(r, 0));

/** A controller whose loads and mounts the test answers by hand. */
function rig() {
  const loads = new Map<string, Deferred<Uint8Array>>();
  const mounts: Array<{ ctx: MountContext; done: Deferred<DocumentHandle> }> = [];
  const entry: RendererEntry = {
    id: 'fake', backend: 'dom', label: 'Fake', extensions: [],
    mount: (ctx) => {
      const done = deferred<DocumentHandle>();
      mounts.push({ ctx, done });
      return done.promise;
    },
  };
  const c = createViewerController({
    loadBytes: (path) => {
      const d = deferred<Uint8Array>();
      loads.set(path, d);
      return d.promise;
    },
    resolve: () => entry,
  });
  const seen: ViewerState[] = [];
  c.subscribe((s) => seen.push(s));
  return { c, loads, mounts, seen };
}

function handle(name: string, zoom = 1): DocumentHandle & { destroyed: number } {
  const el = document.createElement('div');
  el.textContent = name;
  const h = {
    destroyed: 0,
    backend: 'dom' as const, format: 'txt', el, capabilities: { ...NO_CAPABILITIES, zoom: true },
    destroy() { h.destroyed++; },
    gotoPage() {}, gotoSection() {}, search: async () => [], highlight() {},
    setZoom(z: number) { zoom = Math.min(6, Math.max(0.25, z)); }, getZoom: () => zoom,
    getOutline: () => [], getVisibleText: () => name,
  };
  return h;
}

const bytes = new Uint8Array([1, 2, 3]);

describe('viewer controller', () => {
  it('shows only the newest open: A\'s late bytes are ignored, its late mount destroyed at once', async () => {
    const { c, loads, mounts, seen } = rig();
    void c.open('a.txt');
    void c.open('b.txt');
    loads.get('a.txt')!.resolve(bytes);
    await flush();
    expect(mounts).toHaveLength(0);
    loads.get('b.txt')!.resolve(bytes);
    await flush();
    expect(mounts.map((m) => m.ctx.path)).toEqual(['b.txt']);

    // A third open while B mounts: B's late handle is destroyed, C's shown.
    void c.open('c.txt');
    const late = handle('b');
    mounts[0].done.resolve(late);
    await flush();
    expect(late.destroyed).toBe(1);
    expect(c.state.phase).toBe('loading');
    loads.get('c.txt')!.resolve(bytes);
    await flush();
    mounts[1].ctx.container.appendChild(handle('c').el);
    mounts[1].done.resolve(handle('c'));
    await flush();
    expect(c.state).toMatchObject({ phase: 'ready', path: 'c.txt', title: 'c.txt' });
    expect(seen.filter((s) => s.phase === 'ready').map((s) => s.path)).toEqual(['c.txt']);
    expect(c.root.textContent).toBe('c');
  });

  it('leaves a newer open alone when an older one fails late, in loading or in mounting', async () => {
    const { c, loads, mounts } = rig();
    void c.open('a.txt');
    void c.open('b.txt');
    loads.get('a.txt')!.reject(new Error('api 500: boom'));
    await flush();
    expect(c.state).toMatchObject({ phase: 'loading', path: 'b.txt' });
    loads.get('b.txt')!.resolve(bytes);
    await flush();
    void c.open('c.txt');
    mounts[0].done.reject(new Error('late parse failure'));
    await flush();
    expect(c.state).toMatchObject({ phase: 'loading', path: 'c.txt', status: 'Loading…' });
    expect(c.state.error).toBeUndefined();
  });

  it('destroyed during a load, it keeps its root empty and tells nobody', async () => {
    const { c, loads, mounts, seen } = rig();
    void c.open('a.txt');
    const before = seen.length;
    c.destroy();
    loads.get('a.txt')!.resolve(bytes);
    await flush();
    expect(mounts).toHaveLength(0);
    expect(seen.length).toBe(before);
    expect(c.root.childNodes.length).toBe(0);
  });

  it('opens at a zoom set before any document, and stores the handle\'s clamped zoom afterwards', async () => {
    const { c, loads, mounts } = rig();
    c.setZoom(2);
    expect(c.state.zoom).toBe(2);
    c.setZoom(9); // unclamped while nothing is mounted
    expect(c.state.zoom).toBe(9);
    c.setZoom(2);
    void c.open('a.txt');
    loads.get('a.txt')!.resolve(bytes);
    await flush();
    expect(mounts[0].ctx.zoom).toBe(2);
    mounts[0].done.resolve(handle('a', 2));
    await flush();
    c.setZoom(0.1);
    expect(c.state.zoom).toBe(0.25);
  });

  it('ends an empty file in "empty" without mounting anything', async () => {
    const { c, loads, mounts } = rig();
    void c.open('empty.txt');
    loads.get('empty.txt')!.resolve(new Uint8Array(0));
    await flush();
    expect(c.state.phase).toBe('empty');
    expect(mounts).toHaveLength(0);
  });

  it.each([
    [new Error('parse failed'), 'parse failed'],
    ['x', 'x'],
    [{}, 'Could not open this document.'],
  ])('shows a mount failure of %o as "%s" and keeps no half-mounted document', async (thrown, text) => {
    const { c, loads, mounts } = rig();
    void c.open('a.txt');
    loads.get('a.txt')!.resolve(bytes);
    await flush();
    mounts[0].ctx.container.appendChild(document.createElement('p'));
    mounts[0].done.reject(thrown);
    await flush();
    expect(c.state).toMatchObject({ phase: 'error', error: text });
    expect(c.state.status).toBeUndefined();
    expect(c.root.childNodes.length).toBe(0);
    expect(c.getCapabilities()).toEqual(NO_CAPABILITIES);
  });

  it('tells its listeners of a shown document\'s later outline, and nothing of a document another open replaced', async () => {
    const { c, loads, mounts, seen } = rig();
    void c.open('a.pdf');
    loads.get('a.pdf')!.resolve(bytes);
    await flush();
    let before = seen.length;
    mounts[0].ctx.onOutlineChange?.(); // still mounting
    expect(seen.length).toBe(before);
    mounts[0].done.resolve(handle('a'));
    await flush();
    before = seen.length;
    mounts[0].ctx.onOutlineChange?.();
    expect(seen.slice(before).map((s) => [s.phase, s.path])).toEqual([['ready', 'a.pdf']]);

    void c.open('b.pdf');
    loads.get('b.pdf')!.resolve(bytes);
    await flush();
    mounts[1].done.resolve(handle('b'));
    await flush();
    before = seen.length;
    mounts[0].ctx.onOutlineChange?.();
    expect(seen.length).toBe(before);
  });

  it('hands listeners copies, never the live state', async () => {
    const { c, seen } = rig();
    void c.open('a.txt');
    seen[seen.length - 1].phase = 'ready';
    expect(c.state.phase).toBe('loading');
  });
});

describe('office conversion', () => {
  let requests: Array<{ url: string; init: RequestInit }>;
  let answer: () => Response;
  let shell: FakeIpc | null = null;

  beforeEach(() => {
    localStorage.clear();
    requests = [];
    vi.stubGlobal('fetch', vi.fn(async (url: string, init: RequestInit) => {
      requests.push({ url, init });
      if (url.includes('/api/mobile/vault/file')) return new Response(new Uint8Array([37, 80, 68, 70]), { status: 200 });
      return answer();
    }));
  });
  afterEach(() => {
    shell?.uninstall();
    shell = null;
    vi.unstubAllGlobals();
    vi.resetModules();
  });

  async function openDeck(): Promise<{ c: ViewerController; phases: string[]; statuses: string[]; got: Uint8Array | null }> {
    const core = await import('./viewer-core');
    const office = core.RendererRegistry.renderers.find((r) => r.id === 'office-convert')!;
    let got: Uint8Array | null = null;
    // The converted bytes go to a stand-in for the PDF renderer.
    const entry: RendererEntry = {
      ...office,
      mount: async (ctx) => {
        ctx.onStatus('Converting to PDF…');
        got = await core.convertOfficeToPdf(ctx);
        ctx.onStatus('Rendering page 1/1…');
        return handle('pdf');
      },
    };
    const c = core.createViewerController({ loadBytes: async () => new Uint8Array([80, 75]), resolve: () => entry });
    const phases: string[] = [];
    const statuses: string[] = [];
    c.subscribe((s) => {
      if (phases[phases.length - 1] !== s.phase) phases.push(s.phase);
      if (s.status && statuses[statuses.length - 1] !== s.status) statuses.push(s.status);
    });
    await c.open('deck.pptx');
    return { c, phases, statuses, got };
  }

  it.each([
    [() => new Response('boom', { status: 500 }), 'conversion failed (500) for deck.pptx'],
    [() => Response.json({}), 'conversion returned no PDF for deck.pptx'],
    [() => Response.json({ path: '' }), 'conversion returned no PDF for deck.pptx'],
  ])('reports a failed conversion (%#) as "%s"', async (reply, text) => {
    answer = reply;
    const { c } = await openDeck();
    expect(c.state).toMatchObject({ phase: 'error', error: text });
  });

  it('posts the path to the page\'s own origin with its cookies and only a content type, and passes through "converting"', async () => {
    localStorage.setItem('lyrvan.tok.access', 'tok-1');
    localStorage.setItem('lyrvan.tok.expires_at', String(Date.now() + 3_600_000));
    localStorage.setItem('lyrvan.active.org', 'org_a');
    answer = () => new Response(new Uint8Array([37, 80, 68, 70, 45]), { status: 200, headers: { 'Content-Type': 'application/pdf' } });
    const { c, phases, statuses, got } = await openDeck();
    expect(requests).toHaveLength(1);
    expect(requests[0].url).toBe('/api/desktop/convert');
    expect(requests[0].init).toMatchObject({ method: 'POST', credentials: 'include', body: '{"path":"deck.pptx"}' });
    expect(requests[0].init.headers).toEqual({ 'Content-Type': 'application/json' });
    expect(Array.from(got!)).toEqual([37, 80, 68, 70, 45]);
    expect(phases).toEqual(['idle', 'loading', 'converting', 'ready']);
    expect(statuses).toEqual(['Loading…', 'Converting to PDF…', 'Rendering page 1/1…']);
    expect(c.state.status).toBeUndefined();
  });

  it('loads a vault path that the conversion answers, without the organisation parameter', async () => {
    answer = () => Response.json({ path: 'convert/deck.pdf' });
    const core = await import('./viewer-core');
    const got = await core.convertOfficeToPdf({ path: 'deck.pptx', loadBytes: core.loadVaultBytes });
    expect(Array.from(got)).toEqual([37, 80, 68, 70]);
    expect(requests[1].url).toMatch(/\/api\/mobile\/vault\/file\?path=convert%2Fdeck\.pdf$/);
  });

  it('inside the desktop shell posts to the API base with the bearer token', async () => {
    localStorage.setItem('lyrvan.api.base', 'https://svc.example.com');
    shell = installFakeIpc();
    shell.kv.set('lyrvan.tok.access', 'tok-shell');
    shell.kv.set('lyrvan.tok.expires_at', String(Date.now() + 3_600_000));
    vi.resetModules();
    answer = () => new Response(new Uint8Array([37]), { status: 200, headers: { 'Content-Type': 'application/pdf' } });
    await openDeck();
    expect(requests[0].url).toBe('https://svc.example.com/api/desktop/convert');
    expect(requests[0].init.headers).toMatchObject({ Authorization: 'Bearer tok-shell', 'Content-Type': 'application/json' });
    expect(requests[0].init.body).toBe('{"path":"deck.pptx"}');
  });
});
