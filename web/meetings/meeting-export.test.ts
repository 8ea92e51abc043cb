// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { downloadText, exportFileName, exportMarkdown } from './meeting-export';
import { meetingDateTime, notePathOf, readSummary } from './meeting-summary';

// A local date-time without a zone: 15:04 on the machine's own clock.
const WEEKLY = { id: 'm1', title: 'Weekly sync', date: '2025-03-04T15:04:00', duration_min: 30 };
const WEEKLY_SUMMARY = readSummary({
  overview: 'We reviewed the launch.',
  outline: [{ t: 'Launch status', detail: 'left out', ref: 'left out too' }],
  takeaways: [{ kind: 'moment', text: 'not exported' }],
  action_items: [{ text: 'Send the deck', assignee: 'Ana', due: '2025-03-07' }, { text: 'Book the room' }],
  decisions: ['Ship on Friday'],
  risks: [],
  keywords: ['launch', 'deck'],
});

describe('exportMarkdown', () => {
  it('writes the weekly sync fixture byte for byte (US locale)', () => {
    expect(Intl.DateTimeFormat().resolvedOptions().locale).toBe('en-US');
    const text = exportMarkdown({ title: 'Weekly sync', meeting: WEEKLY, summary: WEEKLY_SUMMARY, transcript: '**Ana:** Hello' });
    expect(text).toBe(
      [
        '# Weekly sync',
        '',
        '_Tue, Mar 4 · 3:04 PM · 30 min_',
        '',
        '## Overview',
        'We reviewed the launch.',
        '',
        '## Outline',
        '- Launch status',
        '',
        '## Action items',
        '- [ ] Send the deck — Ana (due 2025-03-07)',
        '- [ ] Book the room',
        '',
        '## Decisions',
        '- Ship on Friday',
        '',
        '## Keywords',
        'launch, deck',
        '',
        '## Transcript',
        '',
        '**Ana:** Hello',
      ].join('\n'),
    );
    expect(exportFileName('Weekly sync')).toBe('Weekly-sync.md');
  });

  it('without summary and transcript: the title and date lines only, ending in a line feed', () => {
    expect(exportMarkdown({ title: 'Standup', meeting: { ...WEEKLY, duration_min: 0 }, summary: null, transcript: '' })).toBe('# Standup\n\n_Tue, Mar 4 · 3:04 PM_\n');
    expect(exportMarkdown({ title: 'No date', meeting: { id: 'x' }, summary: readSummary({ outline: 'not a list', decisions: [3, 'One'] }), transcript: '' })).toBe(
      '# No date\n\n## Decisions\n- One\n',
    );
  });

  it('names the file by its title', () => {
    const letters = 'abcdefghijklmnopqrstuvwxyz'.repeat(3) + 'AB';
    expect(letters).toHaveLength(80);
    const cases: Array<[string, string]> = [
      ['Q3 plan: budget & hiring', 'Q3-plan-budget-hiring.md'],
      ['···', '-.md'],
      [letters, `${letters.slice(0, 60)}.md`],
      ['../../etc/passwd', '..-..-etc-passwd.md'],
      ['v1.2_final-draft', 'v1.2_final-draft.md'],
    ];
    for (const [title, name] of cases) expect(exportFileName(title), title).toBe(name);
    expect(exportMarkdown({ title: letters, meeting: {}, summary: null, transcript: '' })).toBe(`# ${letters}\n`);
  });
});

describe('downloadText', () => {
  afterEach(() => vi.restoreAllMocks());

  it('clicks a link to a markdown file and releases its address 1,500 ms later', () => {
    vi.useFakeTimers();
    const made: Blob[] = [];
    URL.createObjectURL = vi.fn((b: Blob) => (made.push(b), 'blob:x1'));
    URL.revokeObjectURL = vi.fn();
    const clicked: Array<[string, string, boolean]> = [];
    vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function (this: HTMLAnchorElement) {
      clicked.push([this.getAttribute('href')!, this.download, this.isConnected]);
    });
    expect(downloadText('Weekly-sync.md', '# Weekly sync\n')).toBe(true);
    expect(clicked).toEqual([['blob:x1', 'Weekly-sync.md', true]]);
    expect(made[0].type).toBe('text/markdown;charset=utf-8');
    expect(document.querySelectorAll('a')).toHaveLength(0);
    vi.advanceTimersByTime(1499);
    expect(URL.revokeObjectURL).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(URL.revokeObjectURL).toHaveBeenCalledWith('blob:x1');
    vi.useRealTimers();
  });

  it('reports a failure of the file, its address or the link, and leaves nothing behind', () => {
    URL.revokeObjectURL = vi.fn();
    URL.createObjectURL = vi.fn(() => {
      throw new Error('no blobs');
    });
    expect(downloadText('a.md', 'x')).toBe(false);
    URL.createObjectURL = vi.fn(() => 'blob:x2');
    vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(() => {
      throw new Error('blocked');
    });
    expect(downloadText('a.md', 'x')).toBe(false);
    expect(URL.revokeObjectURL).toHaveBeenCalledWith('blob:x2');
    expect(document.querySelectorAll('a')).toHaveLength(0);
  });
});

describe('summary and header helpers', () => {
  it('reads any summary answer into lists of records and texts', () => {
    expect(readSummary(null)).toBeNull();
    expect(readSummary(['x'])).toBeNull();
    expect(
      readSummary({ title: 7, outline: [null, 'x', { t: 'A', ref: 3 }], action_items: { text: 'no list' }, takeaways: [{ text: 'T', kind: null }], keywords: ['k', { w: 1 }] }),
    ).toEqual({
      title: '',
      overview: '',
      outline: [{ t: 'A', detail: '', ref: '' }],
      takeaways: [{ kind: '', text: 'T' }],
      action_items: [],
      keywords: ['k'],
      decisions: [],
      risks: [],
    });
  });

  it('takes the note path without "vault://" and leading slashes, the detail first', () => {
    expect(notePathOf('vault:///notes/meetings/weekly.md', 'other.md')).toBe('notes/meetings/weekly.md');
    expect(notePathOf('', '//notes/a.md')).toBe('notes/a.md');
    expect(notePathOf(undefined, null)).toBe('');
  });

  it('writes the date line, and nothing for a missing or unparseable date', () => {
    expect(meetingDateTime('2025-03-04T15:04:00')).toBe('Tue, Mar 4 · 3:04 PM');
    expect(['', 'soon', null, undefined].map(meetingDateTime)).toEqual(['', '', '', '']);
  });
});
