// @vitest-environment jsdom
import { beforeEach, describe, expect, it, vi } from 'vitest';

async function fresh(stored?: { key: string; value: string }) {
  vi.resetModules();
  if (stored) localStorage.setItem(stored.key, stored.value);
  const open = await import('./open-requests');
  const trail = await import('./context-trail');
  return { ...open, ...trail };
}

const stored = (key: string) => JSON.parse(localStorage.getItem(key) ?? 'null');

beforeEach(() => localStorage.clear());

describe('open requests', () => {
  it('makes every request a new value, with the place positionally or as a record', async () => {
    const { openDocument, openRequest } = await fresh();
    expect(openRequest.value).toBeNull();
    openDocument('notes/a.md');
    const first = openRequest.value!;
    openDocument('notes/a.md', 3, 'Intro', 'budget');
    expect(first).toEqual({ path: 'notes/a.md', nonce: 1 });
    expect(openRequest.value).toEqual({ path: 'notes/a.md', page: 3, section: 'Intro', search: 'budget', nonce: 2 });
    openDocument('b.pdf', { page: 2 });
    expect(openRequest.value).toEqual({ path: 'b.pdf', page: 2, nonce: 3 });
  });
});

describe('refused paths', () => {
  it('marks a request for an unusable path refused and keeps it off the trail, from a request or a citation', async () => {
    const { openDocument, openRequest, initContextTrail, pushContext, contextTrail } = await fresh({
      key: 'lyrvan.pallix.ctx._default',
      value: JSON.stringify([{ id: '../../etc/passwd', path: '../../etc/passwd', seq: 4 }, { id: 'notes/a.md', path: 'notes/a.md', seq: 3 }]),
    });
    initContextTrail();
    expect(contextTrail.value.map((e) => e.path)).toEqual(['notes/a.md']);
    for (const path of ['../../etc/passwd', 'files\\..\\x', 'notes/a\u0000.md']) {
      openDocument(path, { search: 'x' });
      expect(openRequest.value).toMatchObject({ path, refused: true, search: 'x' });
      pushContext(path, 'Lyrvan');
    }
    openDocument('notes/b.md');
    expect(openRequest.value).not.toHaveProperty('refused');
    expect(contextTrail.value.map((e) => e.path)).toEqual(['notes/b.md', 'notes/a.md']);
  });
});

describe('classifyPath', () => {
  it.each([
    ['decisions-learnings/q3.md', 'Decision'],
    ['notes/Key-Decisions-March.md', 'Decision'],
    ['session-summary/2025-03-01.md', 'Session'],
    ['archive/ai-session-summary-1.md', 'Session'],
    ['risks-registry/launch.md', 'Risk'],
    ['risk-registry.json', 'Risk'],
    ['projects/Risk-Registry-2025.xlsx', 'Risk'],
    ['meetings/2025-03-04-standup.md', 'Meeting'],
    ['notes/ideas.MD', 'Note'],
    ['files/Quarterly.PDF', 'File'],
    ['data/export.csv', 'File'],
    ['notes/README', 'Source'],
    ['https://example.com/page', 'Source'],
  ])('%s is a %s', async (path, kind) => {
    const { classifyPath } = await fresh();
    expect(classifyPath(path)).toBe(kind);
  });
});

describe('context trail', () => {
  it('puts opened files at the front with origin "you", keeping first kind and origin', async () => {
    const t = await fresh();
    t.initContextTrail();
    t.pushContext('notes/brief.md', 'Lyrvan', 'Launch brief');
    t.openDocument('files/plan.pdf');
    t.openDocument('notes/brief.md');
    expect(t.contextTrail.value.map((e) => [e.id, e.label, e.kind, e.via, e.seq])).toEqual([
      ['notes/brief.md', 'Launch brief', 'Note', 'Lyrvan', 3],
      ['files/plan.pdf', 'plan.pdf', 'File', 'you', 2],
    ]);
    t.pushContext('notes/brief.md', 'search', 'Renamed');
    expect(t.contextTrail.value[0]).toMatchObject({ label: 'Renamed', via: 'Lyrvan', path: 'notes/brief.md' });
    t.pushContext('');
    expect(t.contextTrail.value.length).toBe(2);
  });

  it('drops the oldest past 14 and stores under "_default" without an organisation', async () => {
    const t = await fresh();
    for (let i = 1; i <= 15; i++) t.pushContext(`notes/n${i}.md`);
    expect(t.contextTrail.value.length).toBe(14);
    expect(t.contextTrail.value[0].id).toBe('notes/n15.md');
    expect(t.contextTrail.value.at(-1)!.id).toBe('notes/n2.md');
    expect(stored('lyrvan.pallix.ctx._default').length).toBe(14);
  });

  it('stores under the organisation active at the time of the change', async () => {
    const t = await fresh();
    localStorage.setItem('lyrvan.active.org', 'org-7');
    t.pushContext('a.md');
    expect(stored('lyrvan.pallix.ctx.org-7')[0].id).toBe('a.md');
    t.clearContext();
    expect(stored('lyrvan.pallix.ctx.org-7')).toEqual([]);
    expect(t.contextTrail.value).toEqual([]);
  });

  it('restores the first 14 of an over-long trail and numbers on after the largest stored seq', async () => {
    const entries = Array.from({ length: 20 }, (_, i) => ({
      id: `n${i}.md`, label: `N${i}`, kind: 'Note', via: 'you', path: `n${i}.md`, seq: i === 17 ? 99 : 20 - i,
    }));
    const t = await fresh({ key: 'lyrvan.pallix.ctx._default', value: JSON.stringify(entries) });
    t.initContextTrail();
    t.initContextTrail();
    expect(t.contextTrail.value.map((e) => e.id)).toEqual(entries.slice(0, 14).map((e) => e.id));
    t.pushContext('new.md');
    expect(t.contextTrail.value[0].seq).toBe(100);
    expect(t.contextTrail.value.length).toBe(14);
  });

  it.each([
    ['not JSON', '[{'],
    ['an object', '{"id":"a"}'],
    ['a number', '7'],
  ])('starts empty from a stored value that is %s', async (_, value) => {
    const t = await fresh({ key: 'lyrvan.pallix.ctx._default', value });
    t.initContextTrail();
    expect(t.contextTrail.value).toEqual([]);
  });

  it('drops stored elements that are not entries and repairs missing fields', async () => {
    const value = JSON.stringify([null, 'x', { label: 'no path' }, { path: 'meetings/m.md' }, { id: 'a.md', seq: 'high' }, { id: 'a.md', seq: 4 }]);
    const t = await fresh({ key: 'lyrvan.pallix.ctx._default', value });
    t.initContextTrail();
    expect(t.contextTrail.value).toEqual([
      { id: 'meetings/m.md', path: 'meetings/m.md', label: 'm.md', kind: 'Meeting', via: 'you', seq: 0 },
      { id: 'a.md', path: 'a.md', label: 'a.md', kind: 'Note', via: 'you', seq: 0 },
    ]);
    t.pushContext('b.md');
    expect(t.contextTrail.value[0].seq).toBe(5);
  });

  it('opens an entry through an open request', async () => {
    const t = await fresh();
    t.openContextEntry({ id: 'x.md', path: 'x.md', label: 'x', kind: 'Note', via: 'you', seq: 1 });
    expect(t.openRequest.value?.path).toBe('x.md');
  });
});
