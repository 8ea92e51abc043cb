import { describe, expect, it } from 'vitest';
import {
  calendarDayOf,
  calendarHeading,
  calendarModeOf,
  cellChips,
  columnDays,
  headingText,
  monthGrid,
  placeItems,
  rescheduleToDay,
  stepAnchor,
  trayWindow,
  truncateTitle,
  type CalendarMode,
} from './calendar-grid';
import type { PlanItemMeta } from './plan-item';

const item = (id: string, meta: PlanItemMeta = {}) => ({ id, meta });

describe('modes and their days', () => {
  it.each([
    ['day', 'day'],
    ['3day', '3day'],
    ['workweek', 'workweek'],
    ['month', 'month'],
    ['week', 'month'],
    ['Month', 'month'],
    ['', 'month'],
    [null, 'month'],
  ])('a stored %j opens %j', (stored, mode) => {
    expect(calendarModeOf(stored)).toBe(mode);
  });

  it.each([
    // February 2026 begins on a Sunday and fills four weeks exactly.
    ['2026-02-14', 28, '2026-02-01', '2026-02-28'],
    // March 2025 begins on a Saturday: six weeks, from Sunday Feb 23 to Saturday Apr 5.
    ['2025-03-31', 42, '2025-02-23', '2025-04-05'],
    ['2026-01-20', 35, '2025-12-28', '2026-01-31'],
  ])('the month of %s is %i cells from %s to %s', (anchor, count, first, last) => {
    const cells = monthGrid(anchor);
    expect([cells.length, cells[0].date, cells.at(-1)!.date]).toEqual([count, first, last]);
    expect(cells.filter((c, i) => c.weekend !== (i % 7 === 0 || i % 7 === 6))).toEqual([]);
  });

  it('marks the days outside the month and numbers the days', () => {
    const cells = monthGrid('2025-03-15');
    expect(cells.slice(5, 8).map((c) => [c.date, c.day, c.out])).toEqual([
      ['2025-02-28', 28, true],
      ['2025-03-01', 1, false],
      ['2025-03-02', 2, false],
    ]);
    expect(cells.filter((c) => !c.out)).toHaveLength(31);
    expect(cells.at(-1)).toEqual({ date: '2025-04-05', day: 5, out: true, weekend: true });
  });

  it.each<[string, number[] | undefined, string, string[]]>([
    // From Sunday 01-11, the week that began six days earlier.
    ['default calendar, on a Sunday', undefined, '2026-01-11', ['2026-01-05', '2026-01-06', '2026-01-07', '2026-01-08', '2026-01-09']],
    ['an empty list of work days', [], '2026-01-11', ['2026-01-05', '2026-01-06', '2026-01-07', '2026-01-08', '2026-01-09']],
    ['on the Monday', [1, 2, 3, 4, 5], '2026-01-05', ['2026-01-05', '2026-01-06', '2026-01-07', '2026-01-08', '2026-01-09']],
    ['Sunday and Saturday work days', [0, 6], '2026-01-07', ['2026-01-10', '2026-01-11']],
    ['no day left', [9], '2026-01-07', ['2026-01-07']],
  ])('Work Days, %s', (_, workdays, anchor, days) => {
    expect(columnDays('workweek', anchor, workdays && { workdays, holidays: [] })).toEqual(days);
  });

  it('steps each mode, a month onto the 1st', () => {
    const steps: Array<[CalendarMode, string, 1 | -1, string]> = [
      ['day', '2026-01-31', 1, '2026-02-01'],
      ['3day', '2026-01-30', 1, '2026-02-02'],
      ['3day', '2026-01-01', -1, '2025-12-29'],
      ['workweek', '2026-01-11', 1, '2026-01-18'],
      ['month', '2026-01-20', 1, '2026-02-01'],
      ['month', '2026-01-31', -1, '2025-12-01'],
      ['month', '2025-12-15', 1, '2026-01-01'],
      ['month', '2024-01-31', 1, '2024-02-01'],
    ];
    for (const [mode, anchor, dir, next] of steps) expect([mode, anchor, dir, stepAnchor(mode, anchor, dir)]).toEqual([mode, anchor, dir, next]);
    // Next from a Sunday: the following Monday to Friday.
    expect(columnDays('workweek', stepAnchor('workweek', '2026-01-11', 1))).toEqual(['2026-01-12', '2026-01-13', '2026-01-14', '2026-01-15', '2026-01-16']);
    // A month reached with Next keeps its 1st when the mode turns to one day.
    const anchor = stepAnchor('month', '2026-01-20', 1);
    expect(headingText(calendarHeading('day', anchor, columnDays('day', anchor), '2026-01-20'))).toBe('Sunday, Feb 1');
  });
});

describe('headings', () => {
  it.each<[CalendarMode, string, string, string]>([
    ['day', '2026-01-05', '2026-01-05', 'Monday, Jan 5'],
    ['workweek', '2026-01-07', '2026-01-07', 'Jan 5 – 9'],
    ['3day', '2026-01-30', '2026-01-30', 'Jan 30 – Feb 1'],
    ['3day', '2025-12-30', '2026-01-05', 'Dec 30 – Jan 1 2025'],
    // Local Jan 1 while UTC is still in December: the year shows.
    ['3day', '2026-01-01', '2025-12-31', 'Jan 1 – 3 2026'],
    ['3day', '2025-12-30', '2025-06-01', 'Dec 30 – Jan 1'],
  ])('%s at %s seen on %s (UTC) reads %j', (mode, anchor, today, heading) => {
    expect(headingText(calendarHeading(mode, anchor, columnDays(mode as Exclude<CalendarMode, 'month'>, anchor), today))).toBe(heading);
  });

  it('gives a month its full name and the year apart, to be dimmed', () => {
    expect(calendarHeading('month', '2026-01-20', [], '2030-01-01')).toEqual({ text: 'January', dim: '2026' });
  });
});

describe('placement', () => {
  it.each<[string, PlanItemMeta, string | undefined]>([
    ['a due date', { due: '2025-01-10', start: '2025-01-06' }, '2025-01-10'],
    ['a timestamp', { due: '2025-01-10T23:30:00Z' }, '2025-01-10'],
    ['a start and a duration', { start: '2025-01-09', duration: 3 }, '2025-01-13'],
    ['a start only', { start: '2025-01-06' }, '2025-01-06'],
    ['a date that carries over', { due: '2025-02-30' }, '2025-03-02'],
    ['a due that is no date', { due: 'soon', start: '2025-01-06' }, undefined],
    ['a start that is no date', { start: 'next week' }, undefined],
    ['no date', { duration: 3 }, undefined],
    ['empty dates', { due: '', start: '' }, undefined],
  ])('%s: %s', (_, meta, day) => {
    expect(calendarDayOf(item('a', meta))).toBe(day);
  });

  it('puts each item on its one day in the given order, and the rest in the tray', () => {
    const items = [
      item('a', { due: '2025-01-10' }),
      item('b', { due: 'soon' }),
      item('c', { start: '2025-01-10' }),
      item('d'),
      item('e', { due: '2025-01-09T08:00:00Z' }),
      item('f', { due: '2025-01-10' }),
    ];
    const { byDay, tray } = placeItems(items);
    expect([...byDay].map(([day, list]) => [day, list.map((i) => i.id)])).toEqual([
      ['2025-01-10', ['a', 'c', 'f']],
      ['2025-01-09', ['e']],
    ]);
    expect(tray.map((i) => i.id)).toEqual(['b', 'd']);
  });

  it.each([
    [0, false, 0, null],
    [3, false, 3, null],
    [5, false, 3, '+2 more'],
    [5, true, 5, 'Show less'],
    [1000, false, 3, '+997 more'],
  ])('a cell of %i items, expanded %s, shows %i and %j', (count, expanded, shown, toggle) => {
    expect(cellChips(count, expanded)).toEqual({ shown, toggle });
  });

  it('lays the tray out in columns of at most 220 px and draws the rows in its window', () => {
    expect(trayWindow(5000, 900, 0, 108, 0)).toEqual({ cols: 4, height: 1250 * 30, top: 0, from: 0, to: 16 });
    expect(trayWindow(5000, 900, 3000, 108, 60)).toMatchObject({ top: 2940, from: 392, to: 424 });
    expect(trayWindow(3, 100, 0, 108, 0)).toMatchObject({ cols: 1, from: 0, to: 3 });
    expect(trayWindow(0, 900, 0, 108, 60)).toMatchObject({ from: 0, to: 0, height: 0 });
  });
});

describe('chips and drops', () => {
  it.each([
    // 45 characters each: blanks just after the 40th, and blanks as the 39th to 41st.
    ['45 characters, cut before blanks', 'Write up the results of the survey round  two', 'Write up the results of the survey round…'],
    ['45 characters, cut among blanks', 'Write up the results of the survey rou   ndtw', 'Write up the results of the survey rou…'],
    ['exactly 40', 'x'.repeat(40), 'x'.repeat(40)],
    ['41', 'y'.repeat(41), 'y'.repeat(40) + '…'],
    ['astral characters count once', '😀'.repeat(41), '😀'.repeat(40) + '…'],
  ])('truncateTitle: %s', (_, title, shown) => {
    expect(truncateTitle(title)).toBe(shown);
  });

  it.each<[string, PlanItemMeta, string, PlanItemMeta]>([
    ['a span moved later', { start: '2025-01-06', due: '2025-01-10' }, '2025-01-20', { due: '2025-01-20', start: '2025-01-16' }],
    // Calendar days, not work days: the start lands on a Saturday.
    ['a span moved earlier', { start: '2025-01-06', due: '2025-01-10' }, '2025-01-08', { due: '2025-01-08', start: '2025-01-04' }],
    ['a start only', { start: '2025-01-06' }, '2025-01-09', { due: '2025-01-09', start: '2025-01-09' }],
    ['a start after its due', { start: '2025-01-15', due: '2025-01-10' }, '2025-01-12', { due: '2025-01-12', start: '2025-01-12' }],
    ['an item from the tray', {}, '2025-01-12', { due: '2025-01-12' }],
    ['a due that is no date', { due: 'soon', start: '2025-01-06' }, '2025-01-12', { due: '2025-01-12', start: '2025-01-12' }],
    ['a start that is no date', { start: 'asap', due: '2025-01-10' }, '2025-01-12', { due: '2025-01-12', start: '2025-01-12' }],
    ['a start and duration, moved by the span\'s end', { start: '2025-01-06', duration: 3 }, '2025-01-10', { due: '2025-01-10', start: '2025-01-08' }],
    ['a start that carries over', { start: '2025-01-32', due: '2025-02-03' }, '2025-02-10', { due: '2025-02-10', start: '2025-02-08' }],
  ])('rescheduleToDay: %s', (_, meta, drop, patch) => {
    expect(rescheduleToDay(item('a', meta), drop)).toEqual(patch);
  });
});
