import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { chipProbes, insightHits, insightProbes, jumpLine, markSpans, sideOf, visibleLines } from './transcript-search';

const marked = (text: string, query: string) => markSpans(text, query).map(([a, b]) => text.slice(a, b));

describe('markSpans', () => {
  it('marks every occurrence, any case, left to right and without overlap; the query is taken as typed', () => {
    const cases: Array<[string, string, string[]]> = [
      ['Budget first, then the BUDGET review; budgets.', 'budget', ['Budget', 'BUDGET', 'budget']],
      ['the budget is the budget', 'budget ', ['budget ']],
      ['aaaa', 'aa', ['aa', 'aa']],
      ['Price (.*) and <b>bold</b>', '(.*', ['(.*']],
      ['Price (.*) and <b>bold</b>', '<b>', ['<b>']],
      ['nothing here', 'zz', []],
      ['anything', '', []],
    ];
    for (const [text, query, want] of cases) expect(marked(text, query), `${text} / ${query}`).toEqual(want);
  });

  it('maps a match back over characters whose lower case is longer («İ» is two code units lower-cased)', () => {
    const text = 'İstanbul and İzmir: KISMET';
    expect(marked(text, 'izmir')).toEqual([]); // "i̇zmir" is what «İzmir» lower-cases to
    expect(marked(text, 'i̇zmir')).toEqual(['İzmir']);
    expect(marked(text, 'kismet')).toEqual(['KISMET']);
    expect(markSpans(text, 'and')).toEqual([[9, 12]]); // 10 in the lower-cased copy
    expect(marked('İİ-x', 'i̇-x')).toEqual(['İ-x']);
  });

  it('gives ordered spans of the text, each holding the query in lower case, and plain indexOf spans for ASCII text', { timeout: 30_000 }, () => {
    const alphabet = fc.constantFrom('a', 'B', 'İ', 'ß', 'Σ', ' ', '(', '*', '😀', 'i', '\u0307');
    const str = (min: number, max: number) => fc.array(alphabet, { minLength: min, maxLength: max }).map((a) => a.join(''));
    fc.assert(
      fc.property(str(0, 30), str(1, 3), (text, q) => {
        let at = 0;
        for (const [s, e] of markSpans(text, q)) {
          expect(s).toBeGreaterThanOrEqual(at);
          expect(text.slice(s, e).toLowerCase()).toContain(q.toLowerCase());
          at = e;
        }
        expect(at).toBeLessThanOrEqual(text.length);
      }),
    );
    fc.assert(
      fc.property(fc.string({ maxLength: 30 }), fc.string({ minLength: 1, maxLength: 3 }), (text, q) => {
        const lower = text.toLowerCase();
        const needle = q.toLowerCase();
        const want: Array<[number, number]> = [];
        for (let i = lower.indexOf(needle); i !== -1; i = lower.indexOf(needle, i + needle.length)) want.push([i, i + needle.length]);
        expect(markSpans(text, q)).toEqual(want);
      }),
    );
  });
});

describe('visibleLines', () => {
  it('keeps the lines whose text holds the trimmed search in any case', () => {
    const lower = ['the budget grows', 'nothing', 'budget, budget', 'BUDGETING'.toLowerCase()];
    expect(visibleLines(lower, 'budget')).toEqual([0, 2, 3]);
    expect(visibleLines(lower, '  Budget ')).toEqual([0, 2, 3]);
    expect(visibleLines(lower, '   ')).toEqual([0, 1, 2, 3]);
  });
});

describe('insight hits', () => {
  const insights = {
    actionItems: ['I will send the numbers by Friday, and then some more words to cut.'],
    questions: ['Ok?', 'Where is the deck?'],
    decisions: ['We decided to ship.', 'we DECIDED to ship.'],
    dates: [],
    metrics: [],
  };

  it('probes are trimmed, lower-cased, cut to 40, at least 4 long and each once', () => {
    expect(insightProbes(chipProbes(insights), new Set(['questions']))).toEqual(['where is the deck?']);
    expect(insightProbes(chipProbes(insights), new Set(['decisions']))).toEqual(['we decided to ship.']);
    expect(insightProbes(chipProbes(insights), new Set(['actionItems']))).toEqual(['i will send the numbers by friday, and t']);
    expect(insightProbes(chipProbes(insights), new Set())).toEqual([]);
  });

  it('agrees with the plain definition (some line contains some probe)', { timeout: 30_000 }, () => {
    const chars = fc.constantFrom('a', 'b', 'c', ' ', 'ab', 'abc', 'İ', 'x');
    const str = (max: number) => fc.array(chars, { maxLength: max }).map((a) => a.join(''));
    fc.assert(
      fc.property(fc.array(str(14), { maxLength: 25 }), fc.array(str(9), { maxLength: 8 }), (lines, sentences) => {
        const lower = lines.map((l) => l.toLowerCase());
        const probes = insightProbes(chipProbes({ actionItems: sentences, questions: [], decisions: [], dates: [], metrics: [] }), new Set(['actionItems']));
        const naive = lower.flatMap((l, i) => (probes.some((p) => l.includes(p)) ? [i] : []));
        expect(insightHits(lower, probes)).toEqual(naive);
      }),
      { numRuns: 200 },
    );
  });

  it('finds a probe at the very start and the very end of a line, and none in a line shorter than every probe', () => {
    const probes = ['abcd', 'wxyz12'];
    expect(insightHits(['abcd', 'xx wxyz12', 'abc', 'zzabcdzz', 'wxyz1'], probes)).toEqual([0, 1, 3]);
  });
});

describe('jumpLine and sides', () => {
  it('finds the first line holding the first 48 characters of the trimmed text', () => {
    const long = 'We agreed that the onboarding checklist ships first, before the walkthrough recording.';
    const lower = ['hello', long.slice(0, 60).toLowerCase() + ' (cut off differently)', long.toLowerCase()];
    expect(jumpLine(lower, `  ${long}  `)).toBe(1);
    expect(jumpLine(lower, 'HELLO')).toBe(0);
    expect(jumpLine(lower, 'absent')).toBe(-1);
    expect(jumpLine(lower, '   ')).toBeNull();
  });

  it('draws me, you and I on the me side, all others on the them side', () => {
    expect(['You', ' me ', 'I', 'ME'].map(sideOf)).toEqual(['me', 'me', 'me', 'me']);
    expect(['Them', 'Ian', 'Me too', ''].map(sideOf)).toEqual(['them', 'them', 'them', 'them']);
  });
});
