// @vitest-environment jsdom
// The walk against the local service: its request log shows the order and the
// limits of the walk.
import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { effect } from '@preact/signals';
import { startFakeService, type FakeService } from '../../tests/fake-service/server.mjs';

let svc: FakeService;
const TREE = '/api/mobile/vault/tree';

beforeAll(async () => {
  svc = await startFakeService();
});
afterAll(() => svc.close());

function vault(files: string[]) {
  svc.data.vault.org_northwind = Object.fromEntries(
    files.map((p) => [p, { content: Buffer.from('# ' + p), modified: new Date(0).toISOString() }]),
  );
}

async function freshIndex() {
  vi.resetModules();
  localStorage.clear();
  localStorage.setItem('lyrvan.api.base', svc.url);
  localStorage.setItem('lyrvan.tok.access', 'plx_local_sample_token_mira');
  localStorage.setItem('lyrvan.tok.expires_at', String(Date.now() + 864e5));
  localStorage.setItem('lyrvan.active.org', 'org_northwind');
  return import('./vault-index');
}

const treeRequests = () => svc.log.filter('GET', TREE);
const prefixes = () => treeRequests().map((e) => new URLSearchParams(e.query).get('prefix'));
const pad = (n: number) => String(n).padStart(2, '0');

beforeEach(() => {
  svc.log.clear();
  svc.switches.reset();
});

// The walks make hundreds of requests; a loaded machine needs time for them.
describe('indexVault', { timeout: 60_000 }, () => {
  it('walks breadth-first, stops at 800 requests and publishes after every 8th', async () => {
    // 30 top folders of 30 folders each: 930 folders, one file in each.
    const files = ['readme.md'];
    const bfs = [''];
    for (let a = 0; a < 30; a++) {
      files.push(`d${pad(a)}/index.md`);
      bfs.push(`d${pad(a)}`);
    }
    for (let a = 0; a < 30; a++) {
      for (let b = 0; b < 30; b++) {
        files.push(`d${pad(a)}/s${pad(b)}/note.md`);
        bfs.push(`d${pad(a)}/s${pad(b)}`);
      }
    }
    vault(files);
    const ix = await freshIndex();
    const published: Array<[number, number]> = [];
    const stop = effect(() => {
      const n = ix.vaultFiles.value.length;
      if (n) published.push([n, treeRequests().length]);
    });
    const indexing: boolean[] = [];
    const stop2 = effect(() => void indexing.push(ix.vaultIndexing.value));

    const first = ix.indexVault();
    const second = ix.indexVault();
    expect(ix.vaultIndexing.value).toBe(true);
    await second;
    await first;
    stop();
    stop2();

    expect(prefixes()).toEqual(bfs.slice(0, 800));
    expect(treeRequests().every((e) => e.query.endsWith('&org=org_northwind'))).toBe(true);
    // Every 8th request publishes what was found so far; the end publishes the rest.
    expect(published.length).toBe(101);
    expect(published.slice(0, 100).map(([, req]) => req)).toEqual(Array.from({ length: 100 }, (_, i) => 8 * (i + 1)));
    expect(published[0][0]).toBe(1 + 7); // root file + the first 7 top folders' files
    expect(ix.vaultFiles.value.length).toBe(800);
    expect(ix.vaultFiles.value.slice(0, 3).map((f) => f.path)).toEqual(['readme.md', 'd00/index.md', 'd01/index.md']);
    expect(indexing).toEqual([false, true, false]);

    await ix.indexVault();
    expect(treeRequests().length).toBe(800);
  });

  it('takes a 10,000-file folder whole and reads no further folder', async () => {
    const big = Array.from({ length: 10_000 }, (_, i) => `big/f${String(i).padStart(5, '0')}.txt`);
    vault(['top.md', ...big, 'later/x.md', 'later/deeper/y.md']);
    const ix = await freshIndex();
    await ix.indexVault();
    expect(prefixes()).toEqual(['', 'big']);
    expect(ix.vaultFiles.value.length).toBe(10_001);
  });

  it('ends with an empty index and indexing off when every request is refused', async () => {
    vault(['a.md', 'b/c.md']);
    svc.switches.respond({ path: TREE, status: 500, body: 'down' });
    const ix = await freshIndex();
    await ix.indexVault();
    expect(treeRequests().length).toBe(1);
    expect(ix.vaultFiles.value).toEqual([]);
    expect(ix.vaultIndexing.value).toBe(false);
  });

  it('counts a refused folder and an answer without nodes as empty folders and goes on', async () => {
    vault(['a/one.md', 'b/two.md', 'c/three.md']);
    svc.switches.respond({ path: TREE, times: 1 }).respond({ path: TREE, status: 403, times: 1 });
    let ix = await freshIndex();
    await ix.indexVault();
    expect(prefixes()).toEqual(['', 'a', 'b', 'c']);
    expect(ix.vaultFiles.value.map((f) => f.path)).toEqual(['b/two.md', 'c/three.md']);

    svc.switches.respond({ path: TREE, status: 200, body: { other: 1 }, times: 1 });
    ix = await freshIndex();
    await ix.indexVault();
    expect(ix.vaultFiles.value).toEqual([]);
  });
});

describe('listVaultFolder', () => {
  it('answers the checked nodes of one folder and throws on a refused listing or one without nodes', async () => {
    vault(['notes/a.md', 'notes/sub/b.md']);
    const ix = await freshIndex();
    expect(await ix.listVaultFolder('notes')).toEqual([
      { path: 'notes/sub', name: 'sub', is_dir: true },
      { path: 'notes/a.md', name: 'a.md', is_dir: false, size: 12 },
    ]);
    expect(svc.log.last('GET', TREE)!.query).toBe('?prefix=notes&org=org_northwind');

    svc.switches.respond({ path: TREE, status: 200, body: { nodes: [{ path: 'x/y.md' }, { name: 'no-path' }, 'junk'] }, times: 1 });
    expect(await ix.listVaultFolder('x')).toEqual([{ path: 'x/y.md', name: 'y.md', is_dir: false }]);
    svc.switches.respond({ path: TREE, status: 500, body: 'down', times: 1 });
    await expect(ix.listVaultFolder('notes')).rejects.toMatchObject({ status: 500 });
    svc.switches.respond({ path: TREE, status: 200, body: { other: 1 }, times: 1 });
    await expect(ix.listVaultFolder('notes')).rejects.toThrow();
  });
});

describe('searchVaultFiles', { timeout: 60_000 }, () => {
  it('matches names and folder names in any case, in index order, at most 300', async () => {
    const files = ['Plans/Q3 Roadmap.md', 'notes/roadmap-ideas.md', 'archive/old.txt',
      ...Array.from({ length: 400 }, (_, i) => `bulk/item-${String(i).padStart(3, '0')}.md`)];
    vault(files);
    const ix = await freshIndex();
    await ix.indexVault();
    expect(ix.searchVaultFiles('   ')).toEqual([]);
    expect(ix.searchVaultFiles('ROADMAP').map((f) => f.path)).toEqual(['notes/roadmap-ideas.md', 'Plans/Q3 Roadmap.md']);
    expect(ix.searchVaultFiles(' archive ').map((f) => f.name)).toEqual(['old.txt']);
    const bulk = ix.searchVaultFiles('item-');
    expect(bulk.length).toBe(300);
    expect(bulk[299].name).toBe('item-299.md');
  });
});

describe('forgetVaultPaths', { timeout: 60_000 }, () => {
  it('drops deleted files and whole deleted folders, also from a walk that was still running', async () => {
    vault(['keep/a.md', 'gone.md', 'old/x.md', 'old/deep/y.md', 'oldish/z.md', ...Array.from({ length: 20 }, (_, i) => `more/m${i}/f.md`)]);
    const ix = await freshIndex();
    const walk = ix.indexVault();
    ix.forgetVaultPaths(['/gone.md', 'old/']);
    await walk;
    expect(ix.vaultFiles.value.map((f) => f.path).filter((p) => !p.startsWith('more/'))).toEqual(['keep/a.md', 'oldish/z.md']);
    expect(ix.searchVaultFiles('old').map((f) => f.path)).toEqual(['oldish/z.md']);
    ix.forgetVaultPaths(['more']);
    expect(ix.vaultFiles.value.map((f) => f.path)).toEqual(['keep/a.md', 'oldish/z.md']);
  });
});
