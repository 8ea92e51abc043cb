// @vitest-environment jsdom
// The note index against the local service: its request log and in-flight
// gauge show what the crawl asked for and how many reads overlapped. Each case
// loads a fresh module, as a new page would.
import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { effect } from '@preact/signals';
import { startFakeService, type FakeService } from '../../tests/fake-service/server.mjs';
import { putNotes } from '../../tests/fake-service/note-fixtures.mjs';

let svc: FakeService;
const TREE = '/api/mobile/vault/tree';
const FILE = '/api/mobile/vault/file';
const ORG = 'org_northwind';

beforeAll(async () => {
  svc = await startFakeService();
});
afterAll(() => svc.close());
beforeEach(() => {
  svc.log.clear();
  svc.switches.reset();
  svc.data.vault[ORG] = {};
});

function vault(files: Record<string, string>) {
  svc.data.vault[ORG] = Object.fromEntries(
    Object.entries(files).map(([p, text]) => [p, { content: Buffer.from(text), modified: new Date(0).toISOString() }]),
  );
}

async function freshGraph() {
  vi.resetModules();
  localStorage.clear();
  localStorage.setItem('lyrvan.api.base', svc.url);
  localStorage.setItem('lyrvan.tok.access', 'plx_local_sample_token_mira');
  localStorage.setItem('lyrvan.tok.expires_at', String(Date.now() + 864e5));
  localStorage.setItem('lyrvan.active.org', ORG);
  return import('./note-graph');
}

const param = (query: string, key: string) => new URLSearchParams(query).get(key);
const listed = () => svc.log.filter('GET', TREE).map((e) => param(e.query, 'prefix'));
const read = () => svc.log.filter('GET', FILE).map((e) => param(e.query, 'path'));
const dirOf = (path: string) => path.slice(0, path.lastIndexOf('/'));

describe('buildNoteGraph', { timeout: 60_000 }, () => {
  it('indexes the first 250 notes breadth first, with at most 6 reads and one listing in flight', async () => {
    const notes = putNotes(svc, 300);
    svc.switches.delay(FILE, 15); // reads overlap
    const g = await freshGraph();
    const sizes: number[] = [];
    const stop = effect(() => void sizes.push(g.noteGraph.value.size));

    const crawl = g.buildNoteGraph();
    expect(g.noteGraphLoading.value).toBe(true);
    await crawl;
    stop();

    const first = notes.slice(0, 250).map((n) => n.path);
    expect([...g.noteGraph.value.keys()]).toEqual(first);
    expect(read().sort()).toEqual([...first].sort());
    expect(read()).not.toContain(notes[250].path);
    // Folders are listed until the 250th file is found, and no further.
    expect(listed()).toEqual([...new Set(first.map(dirOf))]);
    expect(svc.log.filter('GET', '*').every((e) => e.query.endsWith('&org=' + ORG))).toBe(true);
    expect(svc.gauge.highest(FILE)).toBe(6);
    expect(svc.gauge.highest(TREE)).toBe(1);
    // Every collected note shows from the first publish on; one publish per read, then the end.
    expect(sizes).toEqual([0, ...Array(251).fill(250)]);
    expect(g.noteGraphLoading.value).toBe(false);

    const n10 = g.noteGraph.value.get(notes[10].path)!;
    expect(n10).toEqual({ path: 'notes/f00/n0010.md', name: 'n0010', outgoing: ['n0011', 'n0073'], tags: ['topic-0', 'batch-1', 'shared'] });
    // Every read note's tags are known to the tag inputs.
    const known = JSON.parse(localStorage.getItem('lyrvan.pallix.tags.' + ORG)!);
    expect(known).toEqual(expect.arrayContaining(['topic-4', 'Shared', 'shared', 'batch-2']));
  });

  it('skips transcripts, strips ".md" in any case and links by name whatever the display text or heading', async () => {
    vault({
      'notes/a.md': 'See [[Foo|shown]] and [[FOO#part]], not [[|x]] nor [[ ]].',
      'notes/Ideas.MD': '# Ideas',
      'notes/x-transcript.md': '[[foo]]',
      'notes/y-TRANSCRIPT.MD': '[[foo]]',
      'notes/transcript.md': 'a note named transcript [[foo]]',
      'notes/readme.txt': '[[foo]]',
      'notes/sub/Foo.md': 'Myself: [[foo]]',
      'notes/zeta/foo.md': 'a second foo, found later',
    });
    const g = await freshGraph();
    await g.buildNoteGraph();

    const indexed = ['notes/a.md', 'notes/Ideas.MD', 'notes/transcript.md', 'notes/sub/Foo.md', 'notes/zeta/foo.md'];
    expect(read().sort()).toEqual([...indexed].sort());
    expect([...g.noteGraph.value.values()].map((e) => [e.path, e.name, e.outgoing])).toEqual([
      ['notes/a.md', 'a', ['foo']],
      ['notes/Ideas.MD', 'Ideas', []],
      ['notes/transcript.md', 'transcript', ['foo']],
      ['notes/sub/Foo.md', 'Foo', ['foo']],
      ['notes/zeta/foo.md', 'foo', []],
    ]);
    const paths = (entries: Array<{ path: string }>) => entries.map((e) => e.path);
    expect(paths(g.backlinksTo(' fOo '))).toEqual(['notes/a.md', 'notes/sub/Foo.md', 'notes/transcript.md']);
    expect(paths(g.backlinksTo('foo', 'notes/sub/Foo.md'))).toEqual(['notes/a.md', 'notes/transcript.md']);
    expect(g.backlinksTo('  ')).toEqual([]);
    // The first note found by that name wins.
    expect(g.resolveNote(' FOO ')).toBe('notes/sub/Foo.md');
    expect(g.resolveNote('ideas')).toBe('notes/Ideas.MD');
    expect(g.resolveNote('missing')).toBeUndefined();
    expect(g.resolveNote('')).toBeUndefined();
  });

  it('sends no request for a second call, before or after the first ends', async () => {
    vault({ 'notes/a.md': 'a', 'notes/b/c.md': 'c' });
    const g = await freshGraph();
    const first = g.buildNoteGraph();
    await g.buildNoteGraph();
    expect(g.noteGraphLoading.value).toBe(true);
    await first;
    const requests = svc.log.entries.length;
    expect(requests).toBe(4);
    await g.buildNoteGraph();
    expect(svc.log.entries.length).toBe(requests);
  });

  it('keeps saves made before and while the crawl runs, also for a note it collects', async () => {
    const files = Object.fromEntries('abcdefgh'.split('').map((c) => [`notes/${c}.md`, `old [[stale]] #old-${c}`]));
    vault(files);
    const g = await freshGraph();
    g.updateNoteInGraph('notes/early.md', '#early');
    const hold = svc.switches.hold({ method: 'GET', path: FILE });
    const seen: Array<Map<string, { tags: string[] }>> = [];
    const stop = effect(() => void seen.push(g.noteGraph.value));

    const crawl = g.buildNoteGraph();
    const parked = await hold.arrived(6);
    g.updateNoteInGraph('notes/a.md', 'saved [[Fresh]] #fresh');
    g.updateNoteInGraph('notes/new.md', 'a new note');
    expect(g.resolveNote('new')).toBe('notes/new.md');
    const readOf = (path: string) => parked.findIndex((e) => param(e.query, 'path') === path);
    hold.fail(readOf('notes/b.md'), 500, 'down');
    hold.stop(); // lets the parked reads go, and every later one straight through
    await crawl;
    stop();

    const map = g.noteGraph.value;
    expect([...map.keys()]).toEqual([...Object.keys(files), 'notes/early.md', 'notes/new.md']);
    expect(map.get('notes/a.md')).toEqual({ path: 'notes/a.md', name: 'a', outgoing: ['fresh'], tags: ['fresh'] });
    expect(map.get('notes/b.md')).toEqual({ path: 'notes/b.md', name: 'b', outgoing: [], tags: [] });
    expect(map.get('notes/c.md')!.tags).toEqual(['old-c']);
    expect(map.get('notes/early.md')!.tags).toEqual(['early']);
    // Every copy the crawl published after the save carries it.
    const after = seen.slice(seen.findIndex((m) => m.has('notes/new.md')));
    expect(after.length).toBeGreaterThan(8);
    expect(after.every((m) => m.get('notes/a.md')!.tags[0] === 'fresh' && m.has('notes/new.md') && m.has('notes/early.md'))).toBe(true);
    expect(g.noteGraphLoading.value).toBe(false);
  });

  it('counts refused folders as empty and never loops on a listing that names a folder again', async () => {
    vault({ 'notes/a/one.md': '#one', 'notes/b/two.md': '#two', 'notes/top.md': '#top' });
    svc.switches.respond({ path: TREE, times: 1 }).respond({ path: TREE, status: 403, times: 1 });
    let g = await freshGraph();
    await g.buildNoteGraph();
    expect(listed()).toEqual(['notes', 'notes/a', 'notes/b']);
    expect([...g.noteGraph.value.keys()]).toEqual(['notes/top.md', 'notes/b/two.md']);

    svc.log.clear();
    svc.switches.reset();
    svc.switches.respond({
      path: TREE,
      status: 200,
      body: {
        nodes: [
          { path: 'notes', name: 'notes', is_dir: true },
          { path: 'notes/sub', name: 'sub', is_dir: true },
          { path: 'notes/top.md', name: 'top.md', is_dir: false },
          { path: 'notes/../secret.md', name: 'secret.md', is_dir: false },
          { path: 'notes\\evil.md', name: 'evil.md', is_dir: false },
          { name: 'nameless.md', is_dir: false },
        ],
      },
    });
    g = await freshGraph();
    await g.buildNoteGraph();
    expect(listed()).toEqual(['notes', 'notes/sub']);
    expect(read()).toEqual(['notes/top.md']); // listed by both folders, read once
    expect([...g.noteGraph.value.keys()]).toEqual(['notes/top.md']);
  });

  it('ends empty and not loading when the notes folder cannot be listed', async () => {
    vault({ 'notes/a.md': 'a' });
    svc.switches.respond({ path: TREE, status: 500, body: 'down' });
    const g = await freshGraph();
    await g.buildNoteGraph();
    expect(read()).toEqual([]);
    expect(g.noteGraph.value.size).toBe(0);
    expect(g.noteGraphLoading.value).toBe(false);
  });
});

describe('note graph queries', () => {
  it('reads hashtags at the start, after whitespace or "(", never after a letter or as a heading mark', async () => {
    const g = await freshGraph();
    const cases: Array<[string, string[]]> = [
      ['#a text #b (#c x#d', ['a', 'b', 'c']],
      ['# Heading\n## Sub #real', ['real']],
      ['#dup #Dup #dup\t#tab\n#line', ['dup', 'Dup', 'tab', 'line']],
      ['```\n#inside code\n```', ['inside']],
      ['#a-b_c9! #x.y', ['a-b_c9', 'x']],
      ['text#no (#yes) [#no]', ['yes']],
    ];
    for (const [body, tags] of cases) expect(g.hashtagsOf(body), body).toEqual(tags);
    expect(g.wikiTargets('[[ A ]] [[b|B]] [[a#h]] [[c\n]] [[d]')).toEqual(['a', 'b']);
    const targets: Array<[string, string]> = [['Foo|shown', 'foo'], [' FOO #part', 'foo'], ['x|y#z', 'x'], ['#only', '']];
    for (const [name, target] of targets) expect(g.wikiTargetOf(name), name).toEqual(target);
    expect(['notes/a/Plan.md', 'Plan.MD', 'notes/readme', 'notes/dir/', 'x.md.md'].map(g.noteName)).toEqual(['Plan', 'Plan', 'readme', 'notes/dir/', 'x.md']);
  });

  it('keeps front-matter and body tags apart by case, counts them apart, finds a note once in any case', async () => {
    const g = await freshGraph();
    g.updateNoteInGraph('notes/one.md', '---\ntags: [Alpha]\n---\nBody #alpha #Alpha');
    g.updateNoteInGraph('notes/two.md', '#alpha #zeta');
    g.updateNoteInGraph('notes/three.md', '---\ntags:\n  - zeta\n  - Beta\n  - ähnlich\n---\n#zeta');
    expect(g.noteTags('---\ntags: [Alpha]\n---\nBody #alpha #Alpha')).toEqual(['Alpha', 'alpha']);
    // Saved notes resolve at once, with no crawl.
    expect(g.resolveNote('One')).toBe('notes/one.md');
    expect(svc.log.entries).toEqual([]);
    expect(g.tagCounts()).toEqual([
      { tag: 'alpha', count: 2 },
      { tag: 'zeta', count: 2 },
      { tag: 'ähnlich', count: 1 },
      { tag: 'Alpha', count: 1 },
      { tag: 'Beta', count: 1 },
    ]);
    expect(g.notesWithTag('ALPHA').map((e) => e.name)).toEqual(['one', 'two']);
    expect(g.notesWithTag('beta').map((e) => e.name)).toEqual(['three']);
    expect(g.notesWithTag('alp')).toEqual([]);
    // Saving again replaces the entry in place.
    g.updateNoteInGraph('notes/one.md', 'no tags now');
    expect([...g.noteGraph.value.keys()]).toEqual(['notes/one.md', 'notes/two.md', 'notes/three.md']);
    expect(g.notesWithTag('Alpha').map((e) => e.name)).toEqual(['two']);
  });
});
