import { describe, expect, it } from 'vitest';
import { defaultSourceScope, sourceKinds, type BriefSource, type SourceScope } from './briefs';
import {
  SourceNumbering,
  answerSegments,
  citationOrigin,
  clipText,
  conversationPreamble,
  followupSuggestions,
  scopeInstruction,
  titleFromPath,
  toolLabel,
  toolOrigin,
  type ResearchTurn,
} from './research-turn';

const HEAD =
  "CONVERSATION SO FAR — this is a CONTINUING research session. Never treat my next message as a brand-new session, never say there's no prior context, and never ask me to restate anything:";
const SOURCES =
  'SOURCES ALREADY GATHERED — these ARE "the sources you found" so far; reuse these exact citation numbers and compare/build on them directly:';
const ALL_LABELS = 'Web search, Internet documents, Lyrvan Vault, Connectors, MCP servers, Data Tolvo, Data Registry, Other registries';

const src = (n: number, over: Partial<BriefSource> = {}): BriefSource => ({ n, origin: 'vault', title: `S${n}`, meta: '', ref: `notes/s${n}.md`, ...over });
const user = (text: string): ResearchTurn => ({ role: 'user', text });
const bot = (text: string, segments?: ResearchTurn['segments']): ResearchTurn => ({ role: 'assistant', text, tools: [], segments, steps: [] });
const scopeOf = (on: string[]): SourceScope => Object.fromEntries(sourceKinds.map((k) => [k.id, on.includes(k.id)])) as SourceScope;

describe('conversationPreamble', () => {
  it('is empty on a first turn', () => {
    expect(conversationPreamble([], [])).toBe('');
    expect(conversationPreamble([user('  '), bot('', [''])], [])).toBe('');
  });

  it('writes the relevant turns and the sources, an assistant turn without text by its segments', () => {
    const thread = [user('  Q1 '), bot('', ['A', { cite: 1 }]), user('   '), bot(' ', [' '])];
    const sources = [src(1, { origin: 'web', title: 'T', ref: 'https://x' }), src(2, { origin: 'zzz', title: 'U', ref: '' })];
    expect(conversationPreamble(thread, sources)).toBe(
      `${HEAD}\n\nMe: Q1\nYou: A[1]\n\n${SOURCES}\n[1] Web — T (https://x)\n[2] Source — U\n\nMY NEW REQUEST:\n`,
    );
    expect(conversationPreamble([], [src(1)])).toBe(`\n${SOURCES}\n[1] Vault — S1 (notes/s1.md)\n\nMY NEW REQUEST:\n`);
  });

  it('sends the last 8 of 12 turns, clips user text at 600 and answers at 1,400, and lists sources 1 to 40 of 45', () => {
    const longUser = 'u'.repeat(598) + '  ' + 'tail';
    const longBot = 'b'.repeat(1400) + 'cut';
    const thread: ResearchTurn[] = [];
    for (let i = 1; i <= 10; i++) thread.push(i % 2 ? user(`q${i}`) : bot(`a${i}`));
    thread.push(user(longUser), bot(longBot));
    const text = conversationPreamble(thread, Array.from({ length: 45 }, (_, i) => src(i + 1)));
    const turns = text.split('\n').filter((l) => /^(Me|You): /.test(l));
    expect(turns).toEqual(['Me: q5', 'You: a6', 'Me: q7', 'You: a8', 'Me: q9', 'You: a10', `Me: ${'u'.repeat(598)}…`, `You: ${'b'.repeat(1400)}…`]);
    const listed = text.split('\n').filter((l) => /^\[\d+\] /.test(l));
    expect(listed.length).toBe(40);
    expect([listed[0], listed[39]]).toEqual(['[1] Vault — S1 (notes/s1.md)', '[40] Vault — S40 (notes/s40.md)']);
  });
});

describe('clipText', () => {
  it.each([
    ['  short  ', 10, 'short'],
    ['abcdefghij', 10, 'abcdefghij'],
    ['abcde     fghij!', 10, 'abcde…'],
    // A cut inside a surrogate pair drops its first half.
    ['abcdefghi😀', 10, 'abcdefghi…'],
  ])('%j at %i → %j', (text, limit, expected) => {
    expect(clipText(text, limit)).toBe(expected);
  });
});

describe('scopeInstruction', () => {
  const tail = ' Cite every finding with a numbered source. Use search_vault for vault memory';
  it.each([
    [
      'the default scope',
      defaultSourceScope(),
      false,
      'SOURCE SCOPE — search and cite ONLY these sources: Web search, Internet documents, Lyrvan Vault, Connectors, MCP servers, Data Tolvo, Data Registry. Do NOT use: Other registries.' +
        tail + ', web_search for the open web + internet documents, the Data Tolvo tools for live pipelines, the registry tools for governed datasets, the connector/MCP tools for connected apps.',
    ],
    ['all kinds off', scopeOf([]), false, `SOURCE SCOPE — search and cite ONLY these sources: (none). Do NOT use: ${ALL_LABELS}.${tail}.`],
    [
      'the vault off, deep on',
      scopeOf(['registries']),
      true,
      'SOURCE SCOPE — search and cite ONLY these sources: Other registries. Do NOT use: Web search, Internet documents, Lyrvan Vault, Connectors, MCP servers, Data Tolvo, Data Registry.' +
        tail + ', the registry tools for governed datasets. DO DEEP RESEARCH: search broadly across many sources before answering.',
    ],
    [
      'everything on',
      scopeOf(sourceKinds.map((k) => k.id)),
      false,
      `SOURCE SCOPE — search and cite ONLY these sources: ${ALL_LABELS}.` + tail +
        ', web_search for the open web + internet documents, the Data Tolvo tools for live pipelines, the registry tools for governed datasets, the connector/MCP tools for connected apps.',
    ],
    ['docs and mcp', scopeOf(['docs', 'mcp']), false, expect.stringMatching(/memory, web_search for the open web \+ internet documents, the connector\/MCP tools for connected apps\.$/)],
  ])('%s', (_name, scope, deep, expected) => {
    expect(scopeInstruction(scope, deep)).toEqual(expected);
  });
});

describe('origins, labels and titles', () => {
  it.each([
    ['https://papers.example/a.pdf', 'web'],
    ['HTTP://EXAMPLE.COM', 'web'],
    ['notes/X.PDF?x', 'docs'],
    ['files/plan.xlsx', 'docs'],
    ['files/plan.xlsm', 'vault'],
    ['mcp://server/tool', 'mcp'],
    ['mcp:thing', 'mcp'],
    ['tolvo://pipe/1', 'tolvo'],
    ['datapipe:orders', 'tolvo'],
    ['registry://models/a', 'datareg'],
    ['datareg:x', 'datareg'],
    ['notes/atlas/kickoff.md', 'vault'],
    ['', 'vault'],
  ])('citationOrigin(%j) → %s', (ref, origin) => {
    expect(citationOrigin(ref)).toBe(origin);
  });

  it.each([
    ['web_search', 'web'],
    ['fetch_url', 'docs'],
    ['read_document', 'docs'],
    ['tolvo_query', 'tolvo'],
    ['dataset_lookup', 'datareg'],
    ['slack:search', 'mcp'],
    ['connector_drive', 'mcp'],
    ['search_vault', 'vault'],
    ['', 'vault'],
  ])('toolOrigin(%j) → %s', (tool, origin) => {
    expect(toolOrigin(tool)).toBe(origin);
  });

  it.each([
    ['search_vault', 'Search vault'],
    ['_web_', 'Web'],
    ['', 'Search'],
    ['__', 'Search'],
  ])('toolLabel(%j) → %j', (tool, label) => {
    expect(toolLabel(tool)).toBe(label);
  });

  it.each([
    ['notes/my-big_note.md', 'my big note'],
    ['C:\\docs\\Q1--report.PDF', 'Q1 report'],
    ['folder/', 'folder/'],
    ['https://x.example/a/b', 'b'],
    ['.pdf', ''],
    ['', 'Source'],
  ])('titleFromPath(%j) → %j', (ref, title) => {
    expect(titleFromPath(ref)).toBe(title);
  });
});

describe('answer segments and follow-ups', () => {
  const three = [src(1), src(2), src(3)];
  it.each([
    ['no marks, three sources', 'Plain answer', three, ['Plain answer', ' ', { cite: 1 }, { cite: 2 }, { cite: 3 }]],
    ['marks', 'A [1] and [12].', three, ['A ', { cite: 1 }, ' and ', { cite: 12 }, '.']],
    ['only marks', '[2][3]', three, [{ cite: 2 }, { cite: 3 }]],
    ['four digits are text', 'See [1234]', [], ['See [1234]']],
    ['an empty answer', '', [], ['']],
    ['an empty answer with sources', '', three, [' ', { cite: 1 }, { cite: 2 }, { cite: 3 }]],
  ])('%s', (_name, answer, sources, expected) => {
    expect(answerSegments(answer, sources)).toEqual(expected);
  });

  it('offers the three follow-ups only for an answer that is not blank', () => {
    expect(followupSuggestions('x')).toEqual(['Go deeper on the strongest finding', 'What are the open risks or gaps?', 'Compare the sources you found']);
    expect(followupSuggestions(' \n')).toEqual([]);
  });
});

describe('SourceNumbering', () => {
  it('keys prior sources by ref, else title, and numbers new citations densely', () => {
    const n = new SourceNumbering([src(1, { ref: 'notes/a.md' }), src(2, { ref: '', title: 'Untitled web page' })]);
    n.add([
      { path: 'notes/a.md' },
      { title: 'Untitled web page' },
      { source: 'notes/alt.md' },
      { excerpt: '' },
      { url: 'https://x.example/r', path: '' },
      { ref: 'notes/z.md', title: 'Zed', meta: 'custom', origin: 'connectors' },
      { url: 'https://x.example/r' },
    ]);
    expect(n.list.map((s) => [s.n, s.origin, s.title, s.meta, s.ref])).toEqual([
      [1, 'vault', 'S1', '', 'notes/a.md'],
      [2, 'vault', 'Untitled web page', '', ''],
      [3, 'web', 'r', 'https://x.example/r', 'https://x.example/r'],
      [4, 'connectors', 'Zed', 'custom', 'notes/z.md'],
    ]);
  });
});
