import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { deepFreeze } from '../foundation/testing/deep-freeze';
import { extractInsights, parseTranscript, splitSentences, talkTime, type SegmentInput } from './insights';

const seg = (text: string, speaker = 'A'): SegmentInput => ({ speaker, text });

describe('parseTranscript', () => {
  it.each([
    [
      'bold, listed bold and plain speakers; continuation lines join the last one',
      '**Alice:** Hello there\n- **Bob**: ok\nCarol: fine\nand more\n**Dan:**',
      [['Alice', 'Hello there'], ['Bob', 'ok'], ['Carol', 'fine and more **Dan:**']],
    ],
    ['the first colon followed by a space ends the name', 'Note: the time is 10:30', [['Note', 'the time is 10:30']]],
    ['a name outside ASCII is continuation text', 'Ana: hi\nJosé: hola', [['Ana', 'hi José: hola']]],
    [
      'text before any speaker, headings, list markers and CRLF lines',
      '# Heading\r\nfirst words\r\n\r\n- more of them\r\n###### Part two\r\n* **Bo :** yes',
      [['Speaker', 'first words more of them'], ['Bo', 'yes']],
    ],
    ['a name of more than 31 characters is no speaker', `${'a'.repeat(32)}: x`, [['Speaker', `${'a'.repeat(32)}: x`]]],
    ['a "#" without a space is text, not a heading', '#tag: ok', [['Speaker', '#tag: ok']]],
  ])('%s', (_, text, want) => {
    expect(parseTranscript(text).map((s) => [s.speaker, s.text])).toEqual(want);
  });

  it('reads missing or empty text as no segments', () => {
    expect(parseTranscript()).toEqual([]);
    expect(parseTranscript(null)).toEqual([]);
    expect(parseTranscript(42 as unknown as string)).toEqual([]);
    expect(parseTranscript('\n  \n# Only a heading')).toEqual([]);
  });
});

describe('splitSentences', () => {
  it.each([
    ['Wait... what?', ['Wait.', 'what?']],
    ['Revenue grew 12% to $4.5m. Next one!', ['Revenue grew 12% to $4.5m.', 'Next one!']],
    ['We ship v2.0 at 3.14 pm.', ['We ship v2.0 at 3.14 pm.']],
    ['It costs 4. Then 5.', ['It costs 4.', 'Then 5.']],
    ['Version 1.2.3 is out', ['Version 1.2.3 is out']],
    ['Up 4.x soon. Or .5 later', ['Up 4.', 'x soon.', 'Or .', '5 later']],
    ['?!', ['?!']],
    ['no mark at the end', ['no mark at the end']],
  ])('%s', (text, want) => {
    expect(splitSentences([seg(text)])).toEqual(want);
  });

  it('walks segments in order and passes over missing ones', () => {
    const segments = [seg('One. Two'), null, { speaker: 'B' }, seg('   '), undefined, seg(' Three? ')] as SegmentInput[];
    expect(splitSentences(segments)).toEqual(['One.', 'Two', 'Three?']);
    expect(splitSentences()).toEqual([]);
  });
});

describe('extractInsights', () => {
  it('sorts each sentence into every list whose pattern it passes, in order, repeats kept', () => {
    const input = deepFreeze([
      seg('We did well. Is it done? I\u2019ll send the deck on Friday.'),
      seg("I'll send the deck on Friday. Revenue grew 12% to $4.5m."),
      seg('Due 2024-03-05 or 3/5/24. We agreed to finalize it next week?'),
      seg('Nothing here. Tell me.'),
    ]);
    expect(extractInsights(input)).toEqual({
      actionItems: ['We did well.', 'I\u2019ll send the deck on Friday.', "I'll send the deck on Friday."],
      questions: ['Is it done?', 'We agreed to finalize it next week?'],
      dates: ['I\u2019ll send the deck on Friday.', "I'll send the deck on Friday.", 'Due 2024-03-05 or 3/5/24.', 'We agreed to finalize it next week?'],
      decisions: ['We did well.', 'We agreed to finalize it next week?'],
      metrics: ['Revenue grew 12% to $4.5m.'],
    });
  });

  it.each([
    ['THE TEAM MUST SHIP', 'actionItems'],
    ['Can you follow up', 'actionItems'],
    ['Someone will draft it', 'actionItems'],
    ['They todo', 'actionItems'],
    ['Decided at last', 'decisions'],
    ['We resolved it', 'decisions'],
    ['Meet Dec 3rd', 'dates'],
    ['By end of the quarter', 'dates'],
    ['Took 300 ms', 'metrics'],
    ['About 40k users', 'metrics'],
  ] as const)('%s → %s', (text, list) => {
    const got = extractInsights([seg(text)]);
    expect(got[list]).toEqual([text]);
  });

  it.each(['Tillman spoke', 'Shoulder pain', 'Mustard is fine', 'Months passed', 'Page 5m'])('«%s» is no action item, decision or date', (text) => {
    const got = extractInsights([seg(text)]);
    expect([...got.actionItems, ...got.decisions, ...got.dates]).toEqual([]);
  });

  it('gives empty lists for no segments', () => {
    expect(extractInsights(undefined)).toEqual({ actionItems: [], questions: [], dates: [], decisions: [], metrics: [] });
  });
});

describe('talkTime', () => {
  it.each([
    ['shares to one decimal, most words first', [seg('hi', 'Ann'), seg('two words', 'Ben')], [['Ben', 2, 66.7], ['Ann', 1, 33.3]]],
    ['equal counts in locale order; totals across segments', [seg('a b', 'zed'), seg('c', 'Émile'), seg('d', 'Émile'), seg('e f', 'anna')], [['anna', 2, 33.3], ['Émile', 2, 33.3], ['zed', 2, 33.3]]],
    ['a half is raised', [seg('a', 'A'), seg('b '.repeat(15), 'B')], [['B', 15, 93.8], ['A', 1, 6.3]]],
    ['empty texts give every speaker 0 words and 0 percent', [seg('', 'A'), seg('   ', 'B')], [['A', 0, 0], ['B', 0, 0]]],
    ['a missing or blank speaker is Unknown; runs of whitespace split words', [{ text: ' x \t y\n z ' }, seg('w', '  '), seg('v', ' Kim ')], [['Unknown', 4, 80], ['Kim', 1, 20]]],
  ])('%s', (_, segments, want) => {
    expect(talkTime(deepFreeze(segments) as SegmentInput[]).map((s) => [s.speaker, s.words, s.pct])).toEqual(want);
  });

  it('counts the pieces between runs of whitespace as splitting at \\s does, for every kind of whitespace', () => {
    const spaces = [' ', '\t', '\n', '\v', '\f', '\r', '\u00a0', '\u1680', '\u2000', '\u200a', '\u2028', '\u2029', '\u202f', '\u205f', '\u3000', '\ufeff'];
    const notSpaces = ['a', 'é', '\u200b', '\u0085', '\u180e', '-', '.'];
    const text = fc.array(fc.constantFrom(...spaces, ...notSpaces)).map((cs) => cs.join(''));
    fc.assert(
      fc.property(text, (t) => {
        const trimmed = t.trim();
        expect(talkTime([seg(t)])[0].words).toBe(trimmed === '' ? 0 : trimmed.split(/\s+/).length);
      }),
    );
  });

  it('gives no shares for no segments', () => {
    expect(talkTime([])).toEqual([]);
    expect(talkTime(null)).toEqual([]);
  });
});
