// @vitest-environment jsdom
import { beforeEach, describe, expect, it, vi } from 'vitest';

type Recents = typeof import('./recents');
type Open = typeof import('../foundation/open-requests');

async function fresh(stored?: unknown, org = 'org_a'): Promise<{ r: Recents; open: Open }> {
  vi.resetModules();
  localStorage.clear();
  if (org) localStorage.setItem('lyrvan.active.org', org);
  const key = `lyrvan.pallix.recents.${org || '_default'}`;
  if (stored !== undefined) localStorage.setItem(key, typeof stored === 'string' ? stored : JSON.stringify(stored));
  const open = await import('../foundation/open-requests');
  const r = await import('./recents');
  return { r, open };
}

const ids = (r: Recents) => r.recentItems.value.map((i) => `${i.kind}:${i.id}`);
const surface = (n: number) => ({ kind: 'surface', id: `s${n}`, label: `S${n}`, target: `/s${n}`, at: n });

beforeEach(() => vi.useRealTimers());

describe('recording', () => {
  it('moves a repeated entry to the front, keeps kinds apart, and drops the oldest past ten', async () => {
    const { r } = await fresh();
    r.initRecents();
    r.recordRecentSurface('plan', 'Plan', '/plan');
    r.recordRecentSurface('files', 'Files', '/files');
    r.recordRecentSurface('plan', 'Plan', '/plan');
    expect(ids(r)).toEqual(['surface:plan', 'surface:files']);
    r.recordRecentDocument('plan');
    expect(ids(r)).toEqual(['doc:plan', 'surface:plan', 'surface:files']);
    for (let i = 0; i < 8; i++) r.recordRecentSurface(`k${i}`, `K${i}`, `/k${i}`);
    expect(r.recentItems.value).toHaveLength(10);
    expect(ids(r)[9]).toBe('surface:plan');
    r.recordRecentSurface('k8', 'K8', '/k8');
    expect(ids(r)).not.toContain('surface:files');
    expect(ids(r)).not.toContain('surface:plan');
    expect(JSON.parse(localStorage.getItem('lyrvan.pallix.recents.org_a')!)).toEqual(r.recentItems.value);
  });

  it('ignores Home and an empty key', async () => {
    const { r } = await fresh();
    r.recordRecentSurface('home', 'Home', '/home');
    r.recordRecentSurface('', 'x', '/x');
    expect(r.recentItems.value).toEqual([]);
  });

  it('records each opened document once, labelled with its file name, and again with a new time', async () => {
    vi.useFakeTimers({ now: 1000 });
    const { r, open } = await fresh();
    open.openDocument('old/before/start.md');
    r.initRecents();
    r.initRecents();
    expect(r.recentItems.value).toEqual([]);
    open.openDocument('projects/atlas/brief.md');
    expect(r.recentItems.value).toEqual([{ kind: 'doc', id: 'projects/atlas/brief.md', label: 'brief.md', target: 'projects/atlas/brief.md', at: 1000 }]);
    r.recordRecentSurface('plan', 'Plan', '/plan');
    vi.setSystemTime(5000);
    open.openDocument('projects/atlas/brief.md');
    expect(ids(r)).toEqual(['doc:projects/atlas/brief.md', 'surface:plan']);
    expect(r.recentItems.value[0].at).toBe(5000);
  });

  it('stores under "_default" without an active organisation', async () => {
    const { r } = await fresh(undefined, '');
    r.initRecents();
    r.recordRecentSurface('notes', 'Notes', '/notes');
    expect(Object.keys(localStorage)).toEqual(['lyrvan.pallix.recents._default']);
  });
});

describe('restoring', () => {
  it('keeps the stored entries and puts a new visit in front', async () => {
    const { r } = await fresh([surface(1), surface(2)]);
    r.initRecents();
    r.recordRecentSurface('plan', 'Plan', '/plan');
    expect(ids(r)).toEqual(['surface:plan', 'surface:s1', 'surface:s2']);
  });

  it('cuts an over-long stored list to its first ten', async () => {
    const { r } = await fresh(Array.from({ length: 15 }, (_, i) => surface(i)));
    r.initRecents();
    expect(ids(r)).toEqual(Array.from({ length: 10 }, (_, i) => `surface:s${i}`));
  });

  it.each([
    ['[null, 5, {}]', [null, 5, {}], []],
    ['bad fields', [{ ...surface(1), kind: 'x' }, { ...surface(2), id: 7 }, { ...surface(3), at: 'now' }, { ...surface(4), label: null }, { ...surface(5), target: '' }, surface(6)], ['surface:s6']],
    ['repeats', [surface(1), { ...surface(1), label: 'again' }, { ...surface(1), kind: 'doc' }], ['surface:s1', 'doc:s1']],
    ['an object', { 0: surface(1) }, []],
    ['text that is no JSON', '[{"kind":', []],
  ])('drops what is not an item: %s', async (_, stored, expected) => {
    const { r } = await fresh(stored);
    r.initRecents();
    expect(ids(r)).toEqual(expected);
    // Recording still works on top of what was kept.
    r.recordRecentSurface('files', 'Files', '/files');
    expect(ids(r)[0]).toBe('surface:files');
  });

  it('survives storage that refuses access', async () => {
    const { r } = await fresh([surface(1)]);
    const get = vi.spyOn(Storage.prototype, 'getItem').mockImplementation(() => { throw new Error('denied'); });
    const set = vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => { throw new Error('full'); });
    try {
      r.initRecents();
      r.recordRecentSurface('files', 'Files', '/files');
      expect(ids(r)).toEqual(['surface:files']);
    } finally {
      get.mockRestore();
      set.mockRestore();
    }
  });
});

describe('openRecentItem', () => {
  it('navigates to a surface and opens a document in the viewer', async () => {
    const { r, open } = await fresh();
    r.openRecentItem({ kind: 'surface', id: 'plan', label: 'Plan', target: '/plan?view=board', at: 1 });
    expect(location.hash).toBe('#/plan?view=board');
    r.openRecentItem({ kind: 'doc', id: 'a/b.pdf', label: 'b.pdf', target: 'a/b.pdf', at: 1 });
    expect(open.openRequest.value?.path).toBe('a/b.pdf');
  });
});
