import { afterEach, describe, expect, it, vi } from 'vitest';
import type { BriefSource, ResearchBrief } from './briefs';
import {
  briefDate,
  composeBriefMarkdown,
  consolidationPrompt,
  estimateTokens,
  fallbackSections,
  parseBriefMarkdown,
  researchStandard,
  splitCitations,
  stripFence,
  titleFromQuestion,
} from './consolidate';
import type { ResearchTurn } from './research-turn';

const src = (n: number, title: string, over: Partial<BriefSource> = {}): BriefSource => ({ n, origin: 'vault', title, meta: `m${n}`, ref: `notes/${n}.md`, ...over });
const bot = (segments?: ResearchTurn['segments']): ResearchTurn => ({ role: 'assistant', text: '', segments });

describe('researchStandard', () => {
  it('holds the fixed lines, labels and phrases in their places', () => {
    const lines = researchStandard.split('\n');
    expect(lines.slice(0, 3)).toEqual(['LY-STD-RESEARCH-BRIEF-1.0 — Lyrvan Research Brief Standard', '', 'PRINCIPLES']);
    expect(lines.slice(3, 9).every((l) => l.startsWith('- '))).toBe(true);
    expect(lines.slice(9, 11)).toEqual(['', 'REQUIRED STRUCTURE (in order, headings exact):']);
    const items = lines.slice(11, 21);
    const heads = ['# <Title>', '> <framed research question>', '_<date> · fresh: … · N sources · tokens · author_', '## Executive summary',
      '## Key findings', '## <synthesis>', '## Confidence & gaps', '## Recommended next steps', '## Source scope used', '## Sources'];
    expect(items.map((l, i) => l.startsWith(`${i + 1}. ${heads[i]} — `))).toEqual(heads.map(() => true));
    expect(lines.slice(21, 23)).toEqual(['', 'RULES']);
    expect(lines.slice(23)).toHaveLength(3);
    expect(lines.slice(23).every((l) => l.startsWith('- '))).toBe(true);
    for (const phrase of ['"Web · Vault · MCP · Data Tolvo · Data Registry · Connector · Registry · Document"',
      '"[n] origin — title (publisher/path · freshness) — ref"', '"not found in scope"', '"(analysis)"']) {
      expect(researchStandard).toContain(phrase);
    }
  });
});

describe('consolidationPrompt', () => {
  it('joins the fixed lines, the sources without refs and the findings so far', () => {
    const thread: ResearchTurn[] = [{ role: 'user', text: 'Q' }, bot(['A', { cite: 1 }]), { role: 'user', text: 'more' }, bot(undefined), bot(['B'])];
    const sources = [src(1, 'Kickoff'), src(2, 'Bench', { origin: 'web', meta: 'bench.example', ref: 'https://bench.example' })];
    expect(consolidationPrompt('Where do teams drop off?', thread, sources)).toBe(
      'Consolidate this research session into a world-class research brief.\n\n' +
        'RESEARCH QUESTION: Where do teams drop off?\n\n' +
        'SOURCES ALREADY GATHERED (use these citation numbers exactly):\n[1] Vault — Kickoff (m1)\n[2] Web — Bench (bench.example)\n\n' +
        'FINDINGS SO FAR:\nA[1]\n\n\n\nB\n\n' +
        `FOLLOW THIS STANDARD EXACTLY:\n${researchStandard}\n\n` +
        'Return ONLY the brief.md body starting at "# <Title>" (no preamble, no code fence). Use inline [n] citations that map to ' +
        'the numbered sources above. Include: title, the framed question as a "> " quote, an Executive summary, Key findings, 2–4 "## " ' +
        'synthesis sections with inline citations, a "## Confidence & gaps" section, a "## Recommended next steps" section, ' +
        '"## Source scope used", and a "## Sources" list.',
    );
  });

  it('stands in for missing sources and findings', () => {
    const text = consolidationPrompt('Q', [bot(undefined), bot([' '])], []);
    expect(text).toContain(':\n(none — search the vault to ground the brief)\n\nFINDINGS SO FAR:\n(derive from the sources)\n\n');
  });
});

describe('parseBriefMarkdown', () => {
  const reply = [
    '---',
    'id: x',
    '---',
    'Preamble line',
    '# The title  ',
    '> The question',
    '_meta_',
    '## Executive summary',
    'First take.',
    '## KEY FINDINGS',
    '- One [1]',
    '  * Two',
    '-',
    'not a bullet',
    '## Latency budget',
    'Budget [1] and more [2].',
    '### Detail',
    'Deeper.',
    '## Sources of error',
    'Noise.',
    '## Source scope used',
    'Web',
    '## executive summary (revised)',
    '  Second take.  ',
    '## Sources',
    '[1] Vault — a (b)',
    '##NoSpace heading is body',
  ].join('\n');

  it('takes the title, summary, findings and other sections by the headings\' prefixes', () => {
    expect(parseBriefMarkdown(reply)).toEqual({
      title: 'The title',
      summary: 'Second take.',
      findings: ['One [1]', 'Two'],
      sections: [{ h: 'Latency budget', body: ['Budget ', { cite: 1 }, ' and more ', { cite: 2 }, '.\n### Detail\nDeeper.'] }],
    });
  });

  it('gives nothing for an empty reply, and no title for a reply without a level-one heading', () => {
    expect(parseBriefMarkdown('')).toEqual({ title: '', summary: '', findings: [], sections: [] });
    expect(parseBriefMarkdown('#NoSpace\n## Notes\n').sections).toEqual([{ h: 'Notes', body: [''] }]);
    expect(parseBriefMarkdown('#NoSpace\n## Notes\n').title).toBe('');
  });

  it.each([
    ['a markdown fence', '```markdown\n# T\n## Key findings\n- a\n```', '# T\n## Key findings\n- a'],
    ['a bare fence', '```\n# T\n```', '# T'],
    ['no fence', '# T\n', '# T'],
    ['a reply that only ends in a code block', '# T\n\n```js\nx()\n```', '# T\n\n```js\nx()\n```'],
  ])('removes %s around the reply', (_name, text, expected) => {
    expect(stripFence(text)).toBe(expected);
  });

  it('splits citations, keeping a text without any as it is', () => {
    expect(splitCitations('a [1][22]')).toEqual(['a ', { cite: 1 }, { cite: 22 }]);
    expect(splitCitations('')).toEqual(['']);
  });
});

describe('titleFromQuestion', () => {
  it.each([
    ['What is the 2026 latency and competitive landscape for streaming voice AI?', '2026 latency and competitive landscape for streaming voice AI'],
    ['what is the', 'Untitled brief'],
    ['', 'Untitled brief'],
    ['How does pricing compare for the enterprise tier of our product in the market today?', 'Pricing compare for the enterprise tier of our product'],
    ['where... are   the risks?', 'Risks'],
    ['über die Grenze', 'Über die Grenze'],
  ])('%j → %j', (question, title) => {
    expect(titleFromQuestion(question)).toBe(title);
  });
});

describe('tokens and date', () => {
  afterEach(() => vi.restoreAllMocks());

  it('estimates a quarter of the length, at least 1', () => {
    expect(estimateTokens('0123456789')).toBe('3 tokens');
    expect(estimateTokens('')).toBe('1 tokens');
    expect(estimateTokens('x'.repeat(9))).toBe('2 tokens');
  });

  it('writes the date in US English and the count in the page locale\'s digits on a German page', () => {
    const RealFormat = Intl.DateTimeFormat;
    const realNumber = Number.prototype.toLocaleString;
    const realDate = Date.prototype.toLocaleDateString;
    // A German page: every formatter without a locale of its own answers in German.
    const German = function (this: unknown, locales?: string | string[], options?: Intl.DateTimeFormatOptions) {
      return new RealFormat(locales ?? 'de-DE', options);
    } as unknown as typeof Intl.DateTimeFormat;
    Object.assign(German, { supportedLocalesOf: RealFormat.supportedLocalesOf });
    vi.spyOn(Intl, 'DateTimeFormat').mockImplementation(German as never);
    vi.spyOn(Number.prototype, 'toLocaleString').mockImplementation(function (this: number, locales?: Intl.LocalesArgument, options?: Intl.NumberFormatOptions) {
      return realNumber.call(this, locales ?? 'de-DE', options);
    });
    vi.spyOn(Date.prototype, 'toLocaleDateString').mockImplementation(function (this: Date, locales?: Intl.LocalesArgument, options?: Intl.DateTimeFormatOptions) {
      return realDate.call(this, locales ?? 'de-DE', options);
    });
    expect(briefDate(new Date(2026, 11, 14, 23, 30))).toBe('Dec 14, 2026');
    expect(briefDate(new Date(2027, 0, 2, 0, 5))).toBe('Jan 2, 2027');
    expect(estimateTokens('x'.repeat(40_000))).toBe('10.000 tokens');
  });
});

describe('composeBriefMarkdown', () => {
  it('puts the brief\'s front matter over the reply without its own, ending in one line break', () => {
    const brief = {
      id: 'rb-c', topic: 'T', source: 'yours', sourceCount: 1, freshness: 'just now', findings: [], title: 'T', question: 'Q',
      summary: '', sections: [], sources: [src(1, 'A')], scope: ['vault'], date: 'Dec 14, 2026', tokens: '5 tokens',
      author: 'You · Lyrvan', createdBy: 'ai', live: true,
    } satisfies ResearchBrief;
    expect(composeBriefMarkdown(brief, '---\ntitle: theirs\n---\n\n# T\n\n## Confidence & gaps\n- Low\n\n\n')).toBe(
      '---\nid: rb-c\ntitle: "T"\nquestion: "Q"\ndate: Dec 14, 2026\nfreshness: just now\ntokens: "5 tokens"\nauthor: "You · Lyrvan"\n' +
        'scope: [vault]\nsources: 1\ncreatedBy: ai\nkind: research-brief\n---\n\n# T\n\n## Confidence & gaps\n- Low\n',
    );
  });
});

describe('fallbackSections', () => {
  it.each([
    ['the last answer with segments', [bot(['old']), bot(['new ', { cite: 2 }]), bot(['  '])], [], [{ h: 'Findings', body: ['new ', { cite: 2 }] }]],
    ['sources but no answer', [bot(undefined)], [src(1, 'A')], [{ h: 'Findings', body: ['See the cited sources below.'] }]],
    ['nothing', [], [], [{ h: 'Findings', body: ['No sources gathered.'] }]],
  ])('%s', (_name, thread, sources, expected) => {
    expect(fallbackSections(thread as ResearchTurn[], sources as BriefSource[])).toEqual(expected);
  });
});
