import { describe, expect, it } from 'vitest';
import type { CalendarInput } from './calendar';
import type { SchedulableItem } from './plan-item';
import { dueOf, itemSpan } from './span';

// 2024-03-04 is a Monday.
type Meta = NonNullable<SchedulableItem['meta']>;
const item = (meta?: Meta): SchedulableItem => ({ id: 'a', meta });
const span = (start: string, end: string, duration: number) => ({ start, end, duration });

describe('itemSpan', () => {
  it.each<[string, Meta | undefined, ReturnType<typeof span> | undefined, CalendarInput?]>([
    ['start and duration', { start: '2024-03-04', duration: 3 }, span('2024-03-04', '2024-03-06', 3)],
    ['start on a Saturday moves to Monday', { start: '2024-03-09', duration: 3 }, span('2024-03-11', '2024-03-13', 3)],
    ['a timestamp counts as its date', { start: '2024-03-04T15:00:00Z', duration: 1 }, span('2024-03-04', '2024-03-04', 1)],
    ['duration across a weekend', { start: '2024-03-07', duration: 4 }, span('2024-03-07', '2024-03-12', 4)],
    ['due ignored beside start and duration', { start: '2024-03-04', due: '2024-04-30', duration: 2 }, span('2024-03-04', '2024-03-05', 2)],
    ['start and due', { start: '2024-03-04', due: '2024-03-08' }, span('2024-03-04', '2024-03-08', 5)],
    ['due on a Saturday moves to Monday', { start: '2024-03-04', due: '2024-03-09' }, span('2024-03-04', '2024-03-11', 6)],
    ['due before start ends on the start', { start: '2024-03-08', due: '2024-03-04' }, span('2024-03-08', '2024-03-08', 1)],
    ['due and duration end on the due date', { due: '2024-03-09', duration: 2 }, span('2024-03-08', '2024-03-11', 2)],
    ['due and a duration of 1', { due: '2024-03-06', duration: 1 }, span('2024-03-06', '2024-03-06', 1)],
    ['start only', { start: '2024-03-10' }, span('2024-03-11', '2024-03-11', 1)],
    ['due only', { due: '2024-03-09' }, span('2024-03-11', '2024-03-11', 1)],
    ['neither date', { duration: 4 }, undefined],
    ['no meta', undefined, undefined],
    ['a start that is no date is ignored', { start: 'soon', due: '2024-03-05' }, span('2024-03-05', '2024-03-05', 1)],
    ['a date of the year 99', { start: '0099-12-31', duration: 2 }, span('0099-12-31', '0100-01-01', 2)],
    ['2.5 counts as 3', { start: '2024-03-04', duration: 2.5 }, span('2024-03-04', '2024-03-06', 3)],
    ['0.5 rounds up to 1', { start: '2024-03-04', duration: 0.5, due: '2024-03-08' }, span('2024-03-04', '2024-03-04', 1)],
    ['0.4 counts as absent', { start: '2024-03-04', duration: 0.4, due: '2024-03-08' }, span('2024-03-04', '2024-03-08', 5)],
    ['0 counts as absent', { start: '2024-03-04', duration: 0 }, span('2024-03-04', '2024-03-04', 1)],
    ['a negative duration counts as absent', { due: '2024-03-05', duration: -3 }, span('2024-03-05', '2024-03-05', 1)],
    ['Infinity counts as absent', { start: '2024-03-04', duration: Infinity, due: '2024-03-05' }, span('2024-03-04', '2024-03-05', 2)],
    ['NaN counts as absent', { due: '2024-03-05', duration: Number.NaN }, span('2024-03-05', '2024-03-05', 1)],
    ['a duration given as text counts as absent', { start: '2024-03-04', duration: '3' as unknown as number }, span('2024-03-04', '2024-03-04', 1)],
    // Absurd but finite: the step stops 100,000 days on (2297-12-18) and nothing walks there day by day.
    ['1e300 stops at the move limit', { start: '2024-03-04', duration: 1e300 }, span('2024-03-04', '2297-12-18', 1e300)],
    ['holidays are skipped', { start: '2024-03-04', duration: 3 }, span('2024-03-04', '2024-03-07', 3), { workdays: [1, 2, 3, 4, 5], holidays: ['2024-03-05'] }],
    ['count between start and due skips holidays', { start: '2024-03-04', due: '2024-03-08' }, span('2024-03-04', '2024-03-08', 4), { holidays: ['2024-03-05'] }],
  ])('%s', (_, meta, expected, calendar) => {
    expect(itemSpan(item(meta), calendar)).toEqual(expected);
  });
});

describe('dueOf', () => {
  it.each<[string, Meta, string | undefined, CalendarInput?]>([
    ['the stored due date, as it stands', { due: '2024-03-09', start: '2024-03-04', duration: 2 }, '2024-03-09'],
    ['even when it is no date', { due: 'next week' }, 'next week'],
    ['start and duration', { start: '2024-03-04', duration: 3 }, '2024-03-06'],
    ['a start on a day off moves first', { start: '2024-03-09', duration: 1 }, '2024-03-11'],
    ['2.5 ends on the second work day after the start', { start: '2024-03-04', duration: 2.5 }, '2024-03-06'],
    ['a duration below 1 ends on the start, not before it', { start: '2024-03-04', duration: 0.4 }, '2024-03-04'],
    ['... also from a day off', { start: '2024-03-09', duration: 0.4 }, '2024-03-11'],
    ['Infinity gives none', { start: '2024-03-04', duration: Infinity }, undefined],
    ['NaN gives none', { start: '2024-03-04', duration: Number.NaN }, undefined],
    ['1e300 is bounded by the move limit', { start: '2024-03-04', duration: 1e300 }, '2297-12-18'],
    ['no duration gives none', { start: '2024-03-04' }, undefined],
    ['a duration of 0 gives none', { start: '2024-03-04', duration: 0 }, undefined],
    ['a start that is no date comes back unchanged', { start: 'soon', duration: 3 }, 'soon'],
    ['the calendar counts', { start: '2024-03-04', duration: 2 }, '2024-03-06', { holidays: ['2024-03-05'] }],
  ])('%s', (_, meta, expected, calendar) => {
    expect(calendar ? dueOf(item(meta), calendar) : dueOf(item(meta))).toBe(expected);
  });

  it('gives none without meta', () => {
    expect(dueOf({ id: 'a' })).toBeUndefined();
  });
});
