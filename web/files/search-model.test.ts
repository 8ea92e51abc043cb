import { describe, expect, it, vi } from 'vitest';
import {
  connectionKindLabel,
  entityFromConnection,
  groupForPath,
  kindIcon,
  markSnippet,
  readAnswer,
  resultCrumb,
  resultTitle,
  routeResultPath,
  searchOperators,
  snippetTerms,
  statsText,
  tabOf,
  tabsOf,
  type SearchResult,
} from './search-model';

const result = (over: Partial<SearchResult>): SearchResult => ({ ...readAnswer({ results: [{}] }).results[0], ...over });

describe('groupForPath', () => {
  it.each([
    ['meetings/m42/summary.md', 'Meetings'],
    ['lists/reading.md', 'Lists'],
    ['work/risks/r1.md', 'Plan'],
    ['reports/weekly/sessions.md', 'Sessions'],
    ['decisions-learnings/d.md', 'Reports'],
    ['Docs/Readme.MD', 'Notes'],
    ['files/spec.pdf', 'Files'],
    ['Work/Risk-registry.md', 'Plan'],
    ['notes/risky.md', 'Notes'],
    ['session-summary/x.txt', 'Sessions'],
    ['archive/Meetings/old.txt', 'Meetings'],
    ['mymeetings/x.txt', 'Files'],
    ['plan/NextSteps.md', 'Plan'],
    ['notes/data.csv', 'Notes'],
    ['', 'Files'],
  ])('%j → %s', (path, group) => expect(groupForPath(path)).toBe(group));
});

describe('routeResultPath', () => {
  const run = (path: string, group: string | null, title = 'T') => {
    const act = { navigate: vi.fn(), openDocument: vi.fn(), pushContext: vi.fn() };
    routeResultPath(path, group, title, act);
    return { nav: act.navigate.mock.calls.map((c) => c[0]), open: act.openDocument.mock.calls.map((c) => c[0]), trail: act.pushContext.mock.calls };
  };

  it.each([
    // path, group, navigations, opened
    ['meetings/m42/summary.md', null, ['/meetings?id=m42'], []],
    ['meetings/', null, ['/meetings'], []],
    ['lists/reading.md', null, ['/lists?id=reading'], []],
    ['lists/Team Q&A.MD', null, ['/lists?id=Team%20Q%26A'], []],
    ['work/risks/r1.md', null, ['/plan'], []],
    ['notes/anything.md', 'Plan', ['/plan'], []],
    ['reports/weekly/sessions.md', null, ['/sessions'], []],
    ['decisions-learnings/d.md', null, [], ['decisions-learnings/d.md']],
    ['Docs/Readme.MD', null, ['/notes?path=Docs%2FReadme.MD'], []],
    ['', 'Notes', [], []],
    ['files/spec.pdf', null, [], ['files/spec.pdf']],
    ['files/spec.pdf', 'Search', [], ['files/spec.pdf']],
    ['drafts/x.md', 'Files', ['/notes?path=drafts%2Fx.md'], []],
    ['../secrets.pdf', null, [], []],
  ])('%j in group %j', (path, group, nav, open) => {
    const got = run(path, group);
    expect(got.nav).toEqual(nav);
    expect(got.open).toEqual(open);
  });

  it('puts a file it opens on the context trail as found by search, with the title', () => {
    expect(run('files/spec.pdf', null, 'The spec').trail).toEqual([['files/spec.pdf', 'search', 'The spec']]);
    expect(run('decisions-learnings/d.md', null).trail).toEqual([]);
  });
});

describe('tabs', () => {
  it('groups by kind first, then by ids, anything else as Files', () => {
    expect([
      tabOf({ kind: 'graph_entity', ids: 'Notes' }),
      tabOf({ kind: 'registry_item', ids: '' }),
      tabOf({ kind: 'x', ids: 'Reports' }),
      tabOf({ kind: 'x', ids: 'Sessions' }),
      tabOf({ kind: 'x', ids: 'notes' }),
      tabOf({ kind: 'x', ids: '' }),
    ]).toEqual(['entities', 'registry', 'decisions', 'sessions', 'files', 'files']);
  });

  it('lists "All" with the total first, then the groups present in the fixed order', () => {
    const results = [
      result({ kind: 'registry_item' }),
      result({ ids: 'Plan' }),
      result({ ids: 'Meetings' }),
      result({ kind: 'graph_entity' }),
      result({ ids: 'Notes' }),
      result({ ids: 'Plan' }),
    ];
    expect(tabsOf(results).map((t) => `${t.label} ${t.count}`)).toEqual(['All 6', 'Notes 1', 'Meetings 1', 'Plan 2', 'People & Orgs 1', 'Registry 1']);
  });
});

describe('icons and labels', () => {
  it.each([
    ['Note', 'file'], ['MEETING', 'calendar'], ['event', 'calendar'], ['List', 'list'], ['File', 'folder'],
    ['Task', 'check'], ['risk', 'check'], ['Decision', 'book'], ['term', 'book'], ['Session', 'clipboard'],
    ['Person', 'link'], ['Org', 'link'], ['Organization', 'link'], ['Place', 'target'], ['tag', 'target'],
    ['Registry', 'settings'], ['LLM', 'settings'], ['Spreadsheet', 'file'], ['', 'file'],
  ])('the kind label %j has the icon %s', (label, icon) => expect(kindIcon(label)).toBe(icon));

  it.each([
    ['person', 'Person'], ['ORGANIZATION', 'Org'], ['org', 'Org'], ['Place', 'Place'], ['event', 'Event'],
    ['tag', 'Tag'], ['term', 'Term'], ['note', 'note'], ['', ''], [undefined, ''],
  ])('the connection kind %j reads %j', (kind, label) => expect(connectionKindLabel(kind)).toBe(label));

  it('makes a panel entity of a connection without a path', () => {
    expect(entityFromConnection({ label: 'Lisbon', kind: 'place', path: '', node_id: 'n_lisbon' })).toEqual({
      kind: 'graph_entity', title: 'Lisbon', snippet: '', path: '', ids: 'Search', kind_label: 'Place', node_id: 'n_lisbon',
      connections: [], line: 0, char_start: 0, char_end: 0, score: 0, size: 0, modified: '', subtype: '',
    });
  });

  it.each([
    [{ title: 'Q1 report', path: 'reports/q1.md', kind_label: 'Note' }, 'Q1 report', 'reports › q1'],
    [{ title: '', path: 'files/archive.tar.gz', kind_label: 'File' }, 'archive.tar.gz', 'files › archive.tar'],
    [{ title: '', path: '', kind_label: 'Person' }, 'Person', 'Person'],
    [{ title: '', path: 'notes/.env', kind_label: '' }, '.env', 'notes › .env'],
  ])('title and crumb of %j', (r, title, crumb) => {
    expect([resultTitle(r), resultCrumb(r)]).toEqual([title, crumb]);
  });

  it.each([
    [3, 40, 'About 3 results (0.04s)'],
    [1, 1234, 'About 1 result (1.23s)'],
    [0, null, 'About 0 results'],
    [12345, 5, 'About 12,345 results (0.01s)'],
  ])('%i results in %s ms read %j', (n, ms, text) => expect(statsText(n, ms)).toBe(text));
});

describe('readAnswer', () => {
  it('drops results that are not objects, treats odd fields as empty and an odd time as none', () => {
    const a = readAnswer({
      results: [
        null, 'text', 7, [],
        { kind: 'note', title: 5, snippet: 'ok', path: 'notes/a.md', connections: 'many' },
        { kind: 'graph_entity', title: 'Ada', connections: [{ label: 'Orchard Labs', kind: 'org' }, 'bad', null] },
      ],
      took_ms: 'fast',
    });
    expect(a.tookMs).toBeNull();
    expect(a.results.map((r) => [r.kind, r.title, r.snippet, r.path, r.connections.length])).toEqual([
      ['note', '', 'ok', 'notes/a.md', 0],
      ['graph_entity', 'Ada', '', '', 1],
    ]);
    expect(a.results[1].connections[0]).toEqual({ label: 'Orchard Labs', kind: 'org', path: '', node_id: '' });
    expect(readAnswer({ results: [], took_ms: Number.POSITIVE_INFINITY }).tookMs).toBeNull();
    expect(readAnswer({ results: [], took_ms: 40 }).tookMs).toBe(40);
    expect(readAnswer(null)).toEqual({ results: [], tookMs: null });
    expect(readAnswer({ results: { 0: {} } }).results).toEqual([]);
  });
});

describe('markSnippet', () => {
  const show = (snippet: string, query: string) => markSnippet(snippet, query).map((r) => (r.hit ? `[${r.text}]` : r.text)).join('');

  it.each([
    ['Quarterly REPORT and report', 'report', 'Quarterly [REPORT] and [report]'],
    ['Reports and a report', 'rep report', '[Report]s and a [report]'],
    ['cost (a+b) * 2', '(a+b) *', 'cost [(a+b)] [*] 2'],
    ['no hit here', 'zzz', 'no hit here'],
    ['any text', '  ', 'any text'],
    ['a  b', ' a  ', '[a]  b'],
    ['path/to [x]', '[x] path/to', '[path/to] [[x]]'],
  ])('%j with %j', (snippet, query, marked) => expect(show(snippet, query)).toBe(marked));

  it('keeps markup as text', () => {
    const runs = markSnippet('<img src=x onerror="window.__x=1">', 'img');
    expect(runs).toEqual([
      { text: '<', hit: false },
      { text: 'img', hit: true },
      { text: ' src=x onerror="window.__x=1">', hit: false },
    ]);
  });

  it('drops empty terms', () => {
    expect(snippetTerms('  quarterly   earnings ')).toEqual(['quarterly', 'earnings']);
    expect(markSnippet('', 'x')).toEqual([]);
  });
});

describe('searchOperators', () => {
  it('holds four groups with their operators in order', () => {
    expect(searchOperators.map((g) => [g.title, g.operators.map((o) => o.name)])).toEqual([
      ['Phrases & logic', ['Exact phrase', 'OR / pipe', 'Wildcard']],
      ['Filtering', ['Exclude', 'Number range', 'Filetype']],
      ['Field scopes', ['Title', 'URL / path', 'Body']],
      ['Dates', ['Date']],
    ]);
    expect(searchOperators[0].operators[1].description).toBe('Match either side. OR must be UPPERCASE; lowercase "or" is a normal word.');
  });
});
