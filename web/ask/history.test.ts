// @vitest-environment jsdom
import { beforeEach, describe, expect, it } from 'vitest';
import {
  conversationTurns,
  HIST_KEY,
  hideEntry,
  readOverrides,
  relativeTime,
  renameEntry,
  rowLine,
  takeEntries,
  visibleRows,
  type ChatHistoryEntry,
} from './history';

const NOW = Date.parse('2026-03-10T12:00:00Z');
const ago = (s: number) => new Date(NOW - s * 1000).toISOString();
const entry = (over: Partial<ChatHistoryEntry> = {}): ChatHistoryEntry => ({
  chat_id: 'c1', title: 'Launch plan', llm_label: '', llm_id: '', turn_count: 0, updated_at: '', ...over,
});

beforeEach(() => localStorage.clear());

describe('relative time', () => {
  it.each([
    [59, 'just now'],
    [90, '1m ago'],
    [3_599, '59m ago'],
    [3_600, '1h ago'],
    [86_399, '23h ago'],
    [6 * 86_400, '6d ago'],
    [-500, 'just now'],
  ])('%i seconds ago reads %j', (s, text) => {
    expect(relativeTime(ago(s), NOW)).toBe(text);
  });

  it("shows the locale's date from a week on, and nothing for a time it cannot read", () => {
    expect(relativeTime(ago(8 * 86_400), NOW)).toBe(new Date(NOW - 8 * 86_400_000).toLocaleDateString());
    expect(relativeTime('yesterday-ish', NOW)).toBe('');
    expect(relativeTime('', NOW)).toBe('');
  });
});

describe('row line', () => {
  it.each([
    [{ llm_label: 'Claude 3.5 Sonnet', turn_count: 4, updated_at: ago(2 * 3600) }, 'Claude 3.5 Sonnet · 4 turns · 2h ago'],
    [{ turn_count: 1, updated_at: ago(30) }, '1 turn · just now'],
    [{ llm_label: 'Gemini', turn_count: 0, updated_at: ago(120) }, 'Gemini · 2m ago'],
    [{ llm_label: 'Gemini', turn_count: 3 }, 'Gemini · 3 turns'],
  ])('%j reads %j', (over, line) => {
    expect(rowLine(entry(over), NOW)).toBe(line);
  });
});

describe('entries and overrides', () => {
  it('drops entries without a text id and reads every field as its type', () => {
    expect(takeEntries({ sessions: [{ chat_id: 5 }, null, { title: 'x' }, { chat_id: 'a/b', title: 7, turn_count: '3', llm_id: null }] })).toEqual([
      { chat_id: 'a/b', title: '7', llm_label: '', llm_id: '', turn_count: 0, updated_at: '' },
    ]);
    expect(takeEntries({ sessions: 'no' })).toEqual([]);
    expect(takeEntries(null)).toEqual([]);
  });

  it('finds a renamed entry by its new title only; an empty rename brings the service title back', () => {
    const entries = [entry({ chat_id: 'c1', title: 'Launch plan' }), entry({ chat_id: 'c2', title: '' })];
    renameEntry('c1', 'Pricing talk');
    let o = readOverrides();
    expect(visibleRows(entries, o, ' PRICING ').map((r) => r.title)).toEqual(['Pricing talk']);
    expect(visibleRows(entries, o, 'launch')).toEqual([]);
    expect(visibleRows(entries, o, '').map((r) => r.title)).toEqual(['Pricing talk', 'Untitled chat']);
    renameEntry('c1', '');
    o = readOverrides();
    expect(visibleRows(entries, o, 'launch').map((r) => r.title)).toEqual(['Launch plan']);
    expect(o.renames).toEqual({ c1: '' });
  });

  it('hides removed entries for good and keeps what another window stored', () => {
    hideEntry('c1');
    localStorage.setItem(HIST_KEY, JSON.stringify({ ...JSON.parse(localStorage.getItem(HIST_KEY)!), renames: { c9: 'Other window' } }));
    hideEntry('c2');
    hideEntry('c2');
    expect(readOverrides()).toEqual({ renames: { c9: 'Other window' }, hidden: ['c1', 'c2'] });
    expect(visibleRows([entry({ chat_id: 'c1' }), entry({ chat_id: 'c3' })], readOverrides(), '').map((r) => r.entry.chat_id)).toEqual(['c3']);
  });

  it.each(['not json', '[]', '{"renames": [1], "hidden": "c1"}', '{"renames": {"c1": 5}, "hidden": [3, "c2"]}'])('reads the stored %s defensively', (stored) => {
    localStorage.setItem(HIST_KEY, stored);
    const o = readOverrides();
    expect(o.renames).toEqual({});
    expect(o.hidden).toEqual(stored.includes('"c2"') ? ['c2'] : []);
  });
});

describe('reopened conversation', () => {
  it('keeps the user and assistant messages with text content, in order', () => {
    const { turns, llmId } = conversationTurns({
      llm_id: 'pallix-fast',
      messages: [
        { role: 'system', content: 'You are Lyrvan.' },
        { role: 'user', content: 'What is due?' },
        { role: 'tool', content: '{"hits":3}' },
        { role: 'assistant', content: 'Two tasks.', llm_label: 'Pallix Fast' },
        { role: 'assistant', content: { not: 'text' } },
        'noise',
      ],
    });
    expect(llmId).toBe('pallix-fast');
    expect(turns.map((t) => [t.role, t.text, t.llmLabel])).toEqual([['user', 'What is due?', undefined], ['assistant', 'Two tasks.', 'Pallix Fast']]);
    expect(new Set(turns.map((t) => t.id)).size).toBe(2);
    expect(conversationTurns(null)).toEqual({ turns: [], llmId: '' });
  });
});
