import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { fuzzyScore, rankCommands } from './palette-ranking';

describe('fuzzyScore', () => {
  // Each expectation is worked out by hand from the rules: per match 1 + run
  // length, +2 when adjacent to the previous match (the first text character
  // counts as adjacent), +4 at a word start, then -0.01 per text character.
  it.each([
    ['', 'anything', 0],
    ['ask', 'Ask', 18.97],
    ['ak', 'Ask', 9.97], // the unmatched "s" breaks the run: 8 + 2
    ['ka', 'Ask', -1], // not a subsequence
    ['set', 'Settings', 18.92],
    ['set', 'Start a meeting', 11.85],
    ['s a m', 'Start a meeting', 8 + 2 + 9 + 6 + 11 - 0.15], // blanks must meet blanks
    ['s a m', 'Settings', -1],
    ['ASK', 'ask lyrvan', 19 - 0.1], // compared in lower case
    ['m', 'Home', 2 - 0.04], // a lone inner match: 1 + run 1
    ['me', 'Theme · dark', 2 + 5 - 0.12],
    ['me', 'Meetings', 8 + 5 - 0.08],
    ['me', 'Start a meeting', 2 + 4 + 5 - 0.15], // "m" at a word start (+4), "e" adjacent
    ['nn', 'New note', 8 + 2 + 4 - 0.08], // greedy: second "n" is the word start of "note"
    ['ee', 'Meetings', 2 + 5 - 0.08],
    ['aaa', 'aa', -1],
  ])('%j against %j scores %d', (query, text, expected) => {
    const got = fuzzyScore(query, text);
    if (expected === -1) expect(got).toBe(-1);
    else expect(got).toBeCloseTo(expected, 6);
  });

  it('matches exactly when the query is a case-insensitive subsequence', () => {
    const isSubsequence = (q: string, t: string) => {
      let i = 0;
      for (const ch of t.toLowerCase()) if (i < q.length && ch === q[i].toLowerCase()) i++;
      return i === q.length;
    };
    fc.assert(
      fc.property(fc.string({ unit: fc.constantFrom('a', 'b', 'A', ' ', 'c'), maxLength: 5 }), fc.string({ unit: fc.constantFrom('a', 'b', 'B', ' ', 'c'), maxLength: 12 }), (q, t) => {
        const s = fuzzyScore(q, t);
        if (q === '') return s === 0;
        return isSubsequence(q, t) ? s >= 0 : s === -1;
      }),
    );
  });
});

describe('rankCommands', () => {
  const cmds = [
    { id: 'home', title: 'Home' },
    { id: 'meet', title: 'Meetings' },
    { id: 'theme', title: 'Theme · dark' },
    { id: 'start', title: 'Start a meeting' },
    { id: 'mem', title: 'Memory' },
    { id: 'lime', title: 'Accent · lime' },
    { id: 'ask', title: 'Ask Lyrvan', aliases: ['Chat', 'memo pad'] },
    { id: 'none', title: 'Files' },
  ];

  it('gives every command in registry order with score 0 for a blank query', () => {
    for (const q of ['', '   ']) {
      const r = rankCommands(q, cmds);
      expect(r.map((x) => x.command.id)).toEqual(cmds.map((c) => c.id));
      expect(r.every((x) => x.score === 0)).toBe(true);
    }
  });

  it('sorts by the best score over title and aliases, ties in registry order', () => {
    const r = rankCommands('me', cmds);
    // Meetings 12.92, Memory 12.94, memo pad 12.92 (alias), Start a meeting 10.85,
    // Theme · dark 6.88, Accent · lime 6.87, Home 6.96.
    expect(r.map((x) => [x.command.id, Number(x.score.toFixed(2))])).toEqual([
      ['mem', 12.94],
      ['meet', 12.92],
      ['ask', 12.92],
      ['start', 10.85],
      ['home', 6.96],
      ['theme', 6.88],
      ['lime', 6.87],
    ]);
  });

  it('keeps equal scores in registry order', () => {
    const twins = [{ title: 'Plan b' }, { title: 'Plan a' }, { title: 'Plan c' }];
    expect(rankCommands('plan', twins).map((x) => x.command.title)).toEqual(['Plan b', 'Plan a', 'Plan c']);
  });

  it('scores the query as typed, with its blanks', () => {
    expect(rankCommands(' me', cmds).map((x) => x.command.id)).toEqual(['start', 'lime']);
  });
});
