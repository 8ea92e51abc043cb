import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';
import {
  briefJson,
  briefsForProject,
  defaultSourceScope,
  newBriefId,
  normalizeBrief,
  originStyle,
  renderBriefMarkdown,
  segmentsToText,
  setBriefIdSource,
  type ResearchBrief,
} from './briefs';

const golden = (name: string) => readFileSync(new URL(`./testdata/${name}`, import.meta.url), 'utf8');

/** The stored field order, as the record table gives it. */
const FIELD_ORDER = [
  'id', 'topic', 'source', 'sourceCount', 'freshness', 'findings', 'project', 'title', 'question', 'summary',
  'sections', 'sources', 'scope', 'date', 'tokens', 'author', 'createdBy', 'live', 'markdown',
];

function brief(over: Partial<ResearchBrief> = {}): ResearchBrief {
  return {
    id: 'rb-full-1', topic: 'Streaming ASR latency', source: 'yours', sourceCount: 2, freshness: 'just now',
    findings: ['On-device VAD keeps p95 under 2s [1]', 'Batching past 120ms hurts [2]'], project: 'prj_atlas',
    title: 'Streaming ASR latency', question: 'How fast is streaming ASR?', summary: 'p95 under 2s is achievable [1].',
    sections: [{ h: 'Latency budget', body: ['The budget splits three ways ', { cite: 1 }, ' and batching costs more ', { cite: 2 }, '.'] }],
    sources: [
      { n: 1, origin: 'web', title: 'ASR benchmarks', meta: 'bench.example · 2026', ref: 'https://bench.example/asr' },
      { n: 2, origin: 'vault', title: 'Latency notes', meta: 'an excerpt', ref: '' },
    ],
    scope: ['web', 'vault'], date: 'Dec 14, 2026', tokens: '1,204 tokens', author: 'Mira Halden · Lyrvan', createdBy: 'ai',
    ...over,
  };
}

const empty = (over: Partial<ResearchBrief>): ResearchBrief =>
  brief({
    project: undefined, question: '', summary: '', findings: [], sections: [], sources: [], scope: [],
    date: '', freshness: '—', tokens: '', author: 'Lyrvan', title: 'Untitled brief', topic: 'Untitled brief', ...over,
  });

describe('renderBriefMarkdown', () => {
  it('writes a whole brief byte for byte, ending in one line break', () => {
    expect(renderBriefMarkdown(brief())).toBe(golden('brief-full.md'));
  });

  it('leaves the project line out, with nothing in its place, when there is no project', () => {
    const text = renderBriefMarkdown(brief({ project: undefined }));
    expect(text).toBe(golden('brief-full.md').replace('project: prj_atlas\n', ''));
    expect(text).toContain('scope: [web, vault]\nsources: 2\n');
  });

  it('writes an empty question as "" and no quote line; empty blocks are absent and the summary pending', () => {
    expect(renderBriefMarkdown(empty({ id: 'rb-min-1' }))).toBe(golden('brief-minimal.md'));
  });

  it('escapes quotes, backslashes and line breaks in the front matter and keeps them raw in the body', () => {
    const b = empty({
      id: 'rb-esc-1',
      title: 'The "fast" path \\ C:\\temp\nsecond line',
      question: 'Is "p95" \\ under 2s?',
      date: 'Jan 2, 2027', freshness: 'just now', tokens: '7 tokens', author: 'Ada "A" Roux · Lyrvan', scope: ['registries'],
    });
    expect(renderBriefMarkdown(b)).toBe(golden('brief-escaped.md'));
  });
});

describe('normalizeBrief', () => {
  it('fills a document-studio record of seven fields, keeping a source count of 0', () => {
    const b = normalizeBrief({
      id: 'brief-x', topic: 'Voice-AI landscape', source: 'exchange', sourceCount: 0, freshness: '1w ago',
      findings: ['Three incumbents', 'Pricing converges'], project: 'prj_field',
    });
    expect(b).toEqual({
      id: 'brief-x', topic: 'Voice-AI landscape', source: 'exchange', sourceCount: 0, freshness: '1w ago',
      findings: ['Three incumbents', 'Pricing converges'], project: 'prj_field',
      title: 'Voice-AI landscape', question: 'Voice-AI landscape', summary: 'Three incumbents',
      sections: [], sources: [], scope: [], date: '', tokens: '', author: 'Lyrvan', createdBy: 'ai',
    });
    expect(Object.keys(b)).toEqual(FIELD_ORDER.filter((k) => k in b));
  });

  it.each([
    ['findings as text', { findings: 'one finding' }, (b: ResearchBrief) => expect(b.findings).toEqual([])],
    ['sources as an object', { sources: { n: 1 } }, (b: ResearchBrief) => expect([b.sources, b.sourceCount]).toEqual([[], 0])],
    ['a title that is a number', { title: 5, topic: 'Topic' }, (b: ResearchBrief) => expect(b.title).toBe('Topic')],
    ['a number title without topic', { title: 5 }, (b: ResearchBrief) => expect([b.title, b.topic, b.question]).toEqual(['Untitled brief', 'Untitled brief', ''])],
    ['a section body that is not a list', { sections: [{ h: 'A', body: 'text' }, 'junk', null] }, (b: ResearchBrief) => expect(b.sections).toEqual([{ h: 'A', body: [] }])],
    ['segments of the wrong kind', { sections: [{ h: 7, body: ['a', { cite: '2' }, { cite: 3 }, 4] }] }, (b: ResearchBrief) => expect(b.sections).toEqual([{ h: '', body: ['a', { cite: 3 }] }])],
    ['sources with wrong fields', { sources: [{ n: 'x', title: 3, ref: 'a.md' }, 7] }, (b: ResearchBrief) => expect([b.sources, b.sourceCount]).toEqual([[{ n: 1, origin: '', title: '', meta: '', ref: 'a.md' }], 1])],
    ['a source count that is text', { sourceCount: '4', sources: [{ n: 1 }, { n: 2 }] }, (b: ResearchBrief) => expect(b.sourceCount).toBe(2)],
    ['an empty project and a text live flag', { project: '', live: 'yes' }, (b: ResearchBrief) => expect(['project' in b, 'live' in b]).toEqual([false, false])],
    ['a scope with other values', { scope: ['web', 3, '', 'vault'] }, (b: ResearchBrief) => expect(b.scope).toEqual(['web', 'vault'])],
  ])('counts a wrong type as missing: %s', (_name, stored, check) => {
    check(normalizeBrief({ id: 'rb-1', ...stored }));
  });

  it('gives a record without an id a new research id, and a non-object an empty brief', () => {
    expect(normalizeBrief({ topic: 'T' }).id).toMatch(/^rb-[0-9a-z]+-[0-9a-z]+$/);
    const b = normalizeBrief(5);
    expect([b.title, b.source, b.freshness, b.author, b.createdBy]).toEqual(['Untitled brief', 'yours', '—', 'Lyrvan', 'ai']);
  });

  it('round-trips a whole brief through its stored JSON, in the table order with 2-space indents', () => {
    const b = { ...brief(), live: true, markdown: '# x\n' };
    const text = briefJson(b);
    expect(text).toBe(JSON.stringify(JSON.parse(text), null, 2));
    expect([...text.matchAll(/^ {2}"(\w+)":/gm)].map((m) => m[1])).toEqual(FIELD_ORDER);
    expect(normalizeBrief(JSON.parse(text))).toEqual(b);
  });
});

describe('newBriefId', () => {
  it('writes the time, then the counter and the random number in base 36', () => {
    setBriefIdSource({ now: () => 1_767_225_600_000, random: () => 0.5, counter: 0 });
    const first = newBriefId();
    expect(first).toBe(`rb-${(1_767_225_600_000).toString(36)}-1${Math.floor(0.5 * 16777215).toString(36)}`);
    expect(first).toMatch(/^rb-[0-9a-z]+-[0-9a-z]+$/);
    expect(newBriefId('brief')).toMatch(/^brief-[0-9a-z]+-2[0-9a-z]+$/);
  });

  it('gives two ids of one millisecond different counters and wraps after 99999', () => {
    setBriefIdSource({ now: () => 42, random: () => 0 });
    expect(newBriefId()).not.toBe(newBriefId());
    setBriefIdSource({ counter: 99998 });
    expect(newBriefId()).toBe(`rb-16-${(99999).toString(36)}0`);
    expect(newBriefId()).toBe('rb-16-00');
    setBriefIdSource({ random: () => 0.99999999999 });
    expect(newBriefId()).toBe(`rb-16-1${(16777214).toString(36)}`);
  });
});

describe('vocabularies', () => {
  it('turns every kind but "registries" on in a new scope', () => {
    expect(defaultSourceScope()).toEqual({
      web: true, docs: true, vault: true, connectors: true, mcp: true, tolvo: true, datareg: true, registries: false,
    });
  });

  it.each([
    ['mcp', 'MCP', 'oklch(0.7 0.16 288)', 'server'],
    ['docs', 'Document', 'var(--info)', 'doc'],
    ['', 'Source', 'var(--acc)', 'link'],
    ['toString', 'Source', 'var(--acc)', 'link'],
    [undefined, 'Source', 'var(--acc)', 'link'],
  ])('styles the origin %j', (id, label, color, icon) => {
    expect(originStyle(id)).toEqual({ label, color, icon });
  });

  it('writes segments with citations as [n], and a missing body as ""', () => {
    expect(segmentsToText(['a ', { cite: 12 }, '.'])).toBe('a [12].');
    expect(segmentsToText(undefined)).toBe('');
  });

  it('keeps the briefs of a project and those of none, in order', () => {
    const list = [brief({ id: 'a', project: 'p1' }), brief({ id: 'b', project: undefined }), brief({ id: 'c', project: 'p2' })];
    expect(briefsForProject(list, 'p1').map((b) => b.id)).toEqual(['a', 'b']);
    expect(briefsForProject(list, '').map((b) => b.id)).toEqual(['a', 'b', 'c']);
  });
});
