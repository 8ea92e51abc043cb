import { describe, expect, it } from 'vitest';
import { DAY_MS, dayIndexOf, formatDayIndex } from './dates';
import {
  arrowPath,
  barBox,
  dependencyLookup,
  diamondBox,
  dragDays,
  ganttRange,
  ganttRuler,
  ganttScales,
  linkOutcome,
  moveResult,
  previewBox,
  resizeResult,
  rowAt,
  rowsInView,
  shadedDays,
  todayOffset,
  wouldCreateCycle,
  type GanttRange,
} from './gantt-geometry';
import type { SchedulableItem } from './plan-item';
import { schedulePlan } from './scheduler';
import type { PlanSpan } from './span';

// 2025-01-04 is a Saturday, 2025-01-06 a Monday.
const span = (start: string, end: string, duration: number): PlanSpan => ({ start, end, duration });
const only = (id: string, s: PlanSpan) => new Map([[id, s]]);
/** The range a single scheduled item from START to END gives. */
const rangeOf = (start: string, end: string) => ganttRange([{ id: 'x' }], only('x', span(start, end, 1)), '2025-01-01');
const dayOf = (range: GanttRange, i: number) => formatDayIndex(range.startMs / DAY_MS + i);
const weekday = (date: string) => new Date(date + 'T00:00:00Z').getUTCDay();

describe('range, ruler and today', () => {
  it('runs from 10 days before today to 28 after it when nothing visible is scheduled, today at day 10', () => {
    // The scheduled item is not among the visible ones.
    const range = ganttRange([{ id: 'shown' }], only('hidden', span('2025-06-02', '2025-06-03', 2)), '2025-01-15');
    expect(range.total).toBe(39);
    expect(dayOf(range, 0)).toBe('2025-01-05');
    expect(todayOffset(range, '2025-01-15')).toBe(10);
  });

  it('takes the earliest start and the latest end of the visible items, 3 days before and 7 after', () => {
    const schedule = new Map([
      ['a', span('2025-01-08', '2025-01-09', 2)],
      ['b', span('2025-01-06', '2025-01-06', 1)],
      ['c', span('2025-01-07', '2025-01-20', 10)],
    ]);
    const range = ganttRange([{ id: 'a' }, { id: 'b' }, { id: 'c' }, { id: 'none' }], schedule, '2030-01-01');
    expect([dayOf(range, 0), formatDayIndex(range.endMs / DAY_MS), range.total]).toEqual(['2025-01-03', '2025-01-27', 25]);
  });

  it('shows the today line from day 0 to day total, and none for a plan far from today', () => {
    const range = rangeOf('2025-01-06', '2025-01-08'); // 2025-01-03 .. 2025-01-15, 13 days
    const cases: Array<[string, number | null]> = [
      ['2025-01-02', null],
      ['2025-01-03', 0],
      ['2025-01-16', 13],
      ['2025-01-17', null],
      ['2027-05-01', null],
    ];
    for (const [today, offset] of cases) expect([today, todayOffset(range, today)]).toEqual([today, offset]);
  });

  it('shades weekends and listed holidays of a range of 731 days, and nothing of one of 732', () => {
    const shaded = rangeOf('2025-01-06', formatDayIndex(dayIndexOf('2025-01-06')! + 720));
    expect(shaded.total).toBe(731);
    const offsets = shadedDays(shaded, { workdays: [1, 2, 3, 4, 5], holidays: ['2025-01-08', '2025-01-11', 'soon'] });
    expect(offsets.slice(0, 5)).toEqual([1, 2, 5, 8, 9]); // Sat 01-04, Sun 01-05, the holiday 01-08, the next weekend
    const weekends = Array.from({ length: 731 }, (_, i) => dayOf(shaded, i)).filter((d) => [0, 6].includes(weekday(d))).length;
    expect(offsets.length).toBe(weekends + 1);
    // A calendar that works on Saturdays still has its weekend shaded.
    expect(shadedDays(shaded, { workdays: [1, 2, 3, 4, 5, 6], holidays: [] }).slice(0, 2)).toEqual([1, 2]);
    expect(shadedDays(rangeOf('2025-01-06', formatDayIndex(dayIndexOf('2025-01-06')! + 721)))).toEqual([]);
  });

  it('labels months "Jan 2025", every day at day zoom and day 0 and Mondays ("Jan 6") at the others', () => {
    const range = rangeOf('2025-01-27', '2025-01-27'); // 2025-01-24 .. 2025-02-03
    const day = ganttRuler(range, 'day');
    expect(day.months).toEqual([
      { x: 0, width: 8 * 34, label: 'Jan 2025' },
      { x: 8 * 34, width: 3 * 34, label: 'Feb 2025' },
    ]);
    expect(day.ticks.map((t) => t.label)).toEqual(['24', '25', '26', '27', '28', '29', '30', '31', '1', '2', '3']);
    expect(day.ticks[3].x).toBe(3 * 34);
    for (const zoom of ['week', 'month'] as const) {
      const ppd = ganttScales[zoom];
      expect(ganttRuler(range, zoom).ticks).toEqual([
        { x: 0, label: 'Jan 24' },
        { x: 3 * ppd, label: 'Jan 27' },
        { x: 10 * ppd, label: 'Feb 3' },
      ]);
    }
  });

  it('gives a range of 2,500 days month blocks and ticks for its first 2,000 days only', () => {
    const range = rangeOf('2025-01-06', formatDayIndex(dayIndexOf('2025-01-06')! + 2489));
    expect(range.total).toBe(2500);
    const day = ganttRuler(range, 'day');
    expect(day.ticks.length).toBe(2000);
    expect(day.months.reduce((sum, m) => sum + m.width, 0)).toBeCloseTo(2000 * 34);
    const last = day.months.at(-1)!;
    expect(last.label).toBe(`${['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'][Number(dayOf(range, 1999).slice(5, 7)) - 1]} ${dayOf(range, 1999).slice(0, 4)}`);
    const week = ganttRuler(range, 'week');
    const mondays = Array.from({ length: 2000 }, (_, i) => i).filter((i) => i === 0 || weekday(dayOf(range, i)) === 1);
    expect(week.ticks.map((t) => t.x)).toEqual(mondays.map((i) => i * 13));
  });
});

describe('boxes and arrows', () => {
  const range = rangeOf('2025-01-06', '2025-01-08'); // starts on 2025-01-03

  it('places bars and diamonds by day offset and row, at least a day wide', () => {
    expect(barBox(range, span('2025-01-06', '2025-01-08', 3), 2, 13)).toEqual({ left: 39, top: 80, width: 39, height: 20 });
    expect(barBox(range, span('2025-01-06', '2025-01-06', 1), 0, 4.4)).toEqual({ left: 3 * 4.4, top: 8, width: 4.4, height: 20 });
    expect(diamondBox(range, span('2025-01-06', '2025-01-06', 1), 1, 34)).toEqual({ left: 102 - 8, top: 46, width: 16, height: 16 });
    const bar = barBox(range, span('2025-01-06', '2025-01-08', 3), 0, 13);
    expect(previewBox(bar, 'move', -2, 13)).toEqual({ ...bar, left: 13 });
    expect(previewBox(bar, 'resize', 4, 13)).toEqual({ ...bar, width: 91 });
    expect(previewBox(bar, 'resize', -5, 13)).toEqual({ ...bar, width: 13 });
  });

  it('draws an arrow from after the predecessor\'s last day to the successor\'s start, control points 22 px in', () => {
    // Predecessor ends 01-08 (offset 5) in row 0; the successor starts 01-09 (offset 6) in row 2.
    expect(arrowPath(range, span('2025-01-06', '2025-01-08', 3), 0, span('2025-01-09', '2025-01-10', 2), 2, 13)).toBe('M 78 18 C 100 18, 56 90, 78 90');
    // Backwards in the chart (the successor starts before the predecessor ends) and upwards.
    expect(arrowPath(range, span('2025-01-06', '2025-01-10', 5), 3, span('2025-01-06', '2025-01-06', 1), 1, 10)).toBe('M 80 126 C 102 126, 8 54, 30 54');
  });
});

describe('moving a bar', () => {
  const cases: Array<{ name: string; items: SchedulableItem[]; id: string; dx: number; want: { start: string; due: string } | null }> = [
    {
      name: 'onto Saturday 01-04: starts Monday 01-06',
      items: [{ id: 'a', meta: { start: '2025-01-02', duration: 2 } }],
      id: 'a', dx: 2, want: { start: '2025-01-06', due: '2025-01-07' },
    },
    {
      name: 'before its predecessor, which ends 01-08: starts 01-09',
      items: [{ id: 'p', meta: { start: '2025-01-06', duration: 3 } }, { id: 'b', meta: { start: '2025-01-13', duration: 2, deps: ['p', 'gone'] } }],
      id: 'b', dx: -6, want: { start: '2025-01-09', due: '2025-01-10' },
    },
    {
      name: 'over a weekend: the due keeps the three work days',
      items: [{ id: 'a', meta: { start: '2025-01-08', duration: 3 } }],
      id: 'a', dx: 1, want: { start: '2025-01-09', due: '2025-01-13' },
    },
    {
      name: 'a parent: its own start and due from the rolled-up span, its own dates ignored',
      items: [
        { id: 'f', meta: { start: '2025-03-03', due: '2025-03-04' } },
        { id: 'c1', meta: { start: '2025-01-06', duration: 2, parent: 'f' } },
        { id: 'c2', meta: { start: '2025-01-09', duration: 2, parent: 'f' } },
      ],
      id: 'f', dx: 7, want: { start: '2025-01-13', due: '2025-01-17' },
    },
    { name: 'an item without a schedule entry: nothing', items: [{ id: 'a', meta: { duration: 3 } }], id: 'a', dx: 3, want: null },
  ];
  it.each(cases)('$name', ({ items, id, dx, want }) => {
    const item = items.find((i) => i.id === id)! as SchedulableItem & { id: string };
    expect(moveResult(item, schedulePlan(items), dx)).toEqual(want);
  });

  it('counts half a day or more as a day: at month zoom 2.1 px is a click and 2.3 px one day', () => {
    const cases: Array<[number, number, number]> = [
      [2.1, 4.4, 0],
      [2.3, 4.4, 1],
      [-2.1, 4.4, 0],
      [-2.3, 4.4, -1],
      [17, 34, 1],
      [-130, 13, -10],
    ];
    for (const [px, ppd, days] of cases) expect([px, ppd, dragDays(px, ppd)]).toEqual([px, ppd, days]);
    expect(Object.is(dragDays(-2.1, 4.4), 0)).toBe(true);
  });
});

describe('dragging the end of a bar from 01-06 to 01-08', () => {
  const bar = span('2025-01-06', '2025-01-08', 3);
  const cases: Array<[number, { start: string; due: string; duration: number }]> = [
    [7, { start: '2025-01-06', due: '2025-01-15', duration: 8 }],
    [4, { start: '2025-01-06', due: '2025-01-10', duration: 5 }], // Sunday 01-12: back to Friday
    [-5, { start: '2025-01-06', due: '2025-01-06', duration: 1 }],
    [-1, { start: '2025-01-06', due: '2025-01-07', duration: 2 }],
    [0, { start: '2025-01-06', due: '2025-01-08', duration: 3 }],
  ];
  it.each(cases)('by %i days', (dx, want) => {
    expect(resizeResult(bar, dx)).toEqual(want);
  });

  it('counts holidays out and writes nothing without a schedule entry', () => {
    expect(resizeResult(bar, 2, { workdays: [1, 2, 3, 4, 5], holidays: ['2025-01-09'] })).toEqual({ start: '2025-01-06', due: '2025-01-10', duration: 4 });
    expect(resizeResult(undefined, 2)).toBeNull();
  });
});

describe('drawing a link', () => {
  const deps: Record<string, string[]> = { a: ['x'], x: ['b'], b: [], c: ['z'] };
  const depsOf = (id: string) => deps[id];

  it('does nothing onto no item, onto itself or onto an item already waiting on the source; refuses a cycle', () => {
    const cases: Array<[string, (SchedulableItem & { id: string }) | undefined, ReturnType<typeof linkOutcome>]> = [
      ['a', undefined, { kind: 'none' }],
      ['a', { id: 'a', meta: { deps: ['x'] } }, { kind: 'none' }],
      ['b', { id: 'x', meta: { deps: ['b'] } }, { kind: 'none' }],
      ['a', { id: 'b', meta: {} }, { kind: 'cycle' }], // a waits on x, which waits on b
      ['a', { id: 'x', meta: { deps: ['b'] } }, { kind: 'cycle' }],
      ['b', { id: 'c', meta: { deps: ['z'] } }, { kind: 'link', deps: ['z', 'b'] }],
      ['b', { id: 'y' }, { kind: 'link', deps: ['b'] }],
    ];
    for (const [source, target, want] of cases) expect([source, target?.id, linkOutcome(source, target, depsOf)]).toEqual([source, target?.id, want]);
  });

  it('finds the row under a point, and none above the first or below the last row', () => {
    const cases: Array<[number, number | null]> = [[-1, null], [0, 0], [35.9, 0], [36, 1], [3 * 36 - 1, 2], [3 * 36, null], [500, null]];
    for (const [y, row] of cases) expect([y, rowAt(y, 3)]).toEqual([y, row]);
    expect(rowsInView(100, 200, 1000, 36)).toEqual([1, 10]);
    expect(rowsInView(0, 800, 5, 480)).toEqual([0, 5]);
  });

  it('walks a chain of 30,000 without recursion, and asks for each id once on a lattice of shared dependencies', () => {
    const chain = new Map<string, string[]>();
    for (let i = 0; i < 30_000; i++) chain.set(`n${i}`, i + 1 < 30_000 ? [`n${i + 1}`] : []);
    expect(wouldCreateCycle('n0', 'n29999', (id) => chain.get(id))).toBe(true);
    expect(wouldCreateCycle('n5', 'n0', (id) => chain.get(id))).toBe(false);

    // 40 levels of two items, each waiting on both of the next level: 2^40 paths.
    const lattice = new Map<string, string[]>();
    for (let level = 0; level < 40; level++) for (const side of ['l', 'r']) lattice.set(`${side}${level}`, level < 39 ? [`l${level + 1}`, `r${level + 1}`] : ['outside']);
    const asked: string[] = [];
    expect(wouldCreateCycle('l0', 'nowhere', (id) => (asked.push(id), lattice.get(id)))).toBe(false);
    expect(asked.length).toBe(new Set(asked).size);
    expect(asked.length).toBe(80); // l0, both items of each later level, and the id that is no item
  });

  it('reads dependencies of the whole plan, a later item with the same id standing for the earlier', () => {
    const depsOfPlan = dependencyLookup([{ id: 'a', meta: { deps: ['b'] } }, { id: 'b', meta: { deps: ['c'] } }, { id: 'b', meta: {} }, { id: 'c' }]);
    expect([depsOfPlan('a'), depsOfPlan('b'), depsOfPlan('c'), depsOfPlan('none')]).toEqual([['b'], [], [], undefined]);
    expect(wouldCreateCycle('a', 'c', depsOfPlan)).toBe(false);
  });
});
