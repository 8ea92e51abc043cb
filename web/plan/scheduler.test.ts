import { describe, expect, it } from 'vitest';
import type { CalendarInput } from './calendar';
import type { SchedulableItem } from './plan-item';
import { dependencyOrder, findCriticalPath, parentDepth, parentDepths, schedulePlan } from './scheduler';

// Dates are in March 2024: the 4th is a Monday, the 9th and 10th a weekend.
type Meta = NonNullable<SchedulableItem['meta']>;
const item = (id: string, meta: Meta = {}): SchedulableItem => ({ id, meta });
const d = (day: number) => `2024-03-${String(day).padStart(2, '0')}`;
const own = (start: number, duration: number, extra: Meta = {}): Meta => ({ start: d(start), duration, ...extra });

/** The schedule as "start..end/duration" texts, in its iteration order. */
function layout(items: SchedulableItem[], calendar?: CalendarInput): [string, string][] {
  return [...schedulePlan(items, calendar)].map(([id, s]) => [id, `${s.start.slice(8)}..${s.end.slice(8)}/${s.duration}`]);
}

describe('schedulePlan: placement', () => {
  it.each<[string, SchedulableItem[], [string, string][], CalendarInput?]>([
    ['B starts the work day after A ends and keeps its duration', [item('A', own(4, 3)), item('B', own(4, 2, { deps: ['A'] }))], [['A', '04..06/3'], ['B', '07..08/2']]],
    ['a later own start wins', [item('A', own(4, 3)), item('B', own(12, 2, { deps: ['A'] }))], [['A', '04..06/3'], ['B', '12..13/2']]],
    ['over the weekend', [item('A', own(7, 2)), item('B', own(4, 1, { deps: ['A'] }))], [['A', '07..08/2'], ['B', '11..11/1']]],
    ['the latest of several dependencies, skipping self and unknown ids', [item('A', own(4, 1)), item('B', own(4, 4)), item('C', { deps: ['C', 'A', 'ghost', 'B'], duration: 1 })], [['A', '04..04/1'], ['B', '04..07/4'], ['C', '08..08/1']]],
    ['without dates: the rounded duration', [item('A', own(4, 3)), item('B', { deps: ['A'], duration: 2.5 })], [['A', '04..06/3'], ['B', '07..11/3']]],
    ['without dates or duration: one day', [item('A', own(4, 3)), item('B', { deps: ['A'], duration: 0.4 })], [['A', '04..06/3'], ['B', '07..07/1']]],
    ['without dates and an infinite duration: one day', [item('A', own(4, 3)), item('B', { deps: ['A'], duration: Infinity })], [['A', '04..06/3'], ['B', '07..07/1']]],
    ['a dependency without a span moves nothing', [item('A'), item('B', own(4, 2, { deps: ['A'] })), item('C', { deps: ['A'] })], [['B', '04..05/2']]],
    ['a chain through an item placed only by its dependency', [item('C', { deps: ['B'], duration: 1 }), item('B', { deps: ['A'], duration: 2 }), item('A', own(4, 1))], [['A', '04..04/1'], ['B', '05..06/2'], ['C', '07..07/1']]],
    ['holidays are skipped', [item('A', own(4, 3)), item('B', own(4, 2, { deps: ['A'] }))], [['A', '04..06/3'], ['B', '08..11/2']], { holidays: [d(7)] }],
    ['a later item with the same id replaces an earlier one; items without an id are skipped', [item('A', own(4, 1)), { meta: own(4, 1) }, item('', own(4, 1)), null as unknown as SchedulableItem, item('A', own(11, 1))], [['A', '11..11/1']]],
  ])('%s', (_, items, expected, calendar) => {
    expect(layout(items, calendar)).toEqual(expected);
  });
});

describe('schedulePlan: cycles', () => {
  it.each<[string, SchedulableItem[], [string, string][]]>([
    // A moves after B's own span, then B after A's new span; nothing repeats.
    ['two items on each other', [item('A', own(4, 2, { deps: ['B'] })), item('B', own(4, 3, { deps: ['A'] }))], [['A', '07..08/2'], ['B', '11..13/3']]],
    ['three items in a ring', [item('A', own(4, 1, { deps: ['C'] })), item('B', own(4, 1, { deps: ['A'] })), item('C', own(4, 1, { deps: ['B'] }))], [['A', '05..05/1'], ['B', '06..06/1'], ['C', '07..07/1']]],
    // Free items first; then D, A, B in list order, each once: D sees A's own span, not the one A gets later.
    ['items waiting on a cycle come last, in list order', [item('D', { deps: ['A'], duration: 1 }), item('A', own(4, 2, { deps: ['B'] })), item('B', own(4, 1, { deps: ['A'] })), item('E', own(4, 1))], [['A', '05..06/2'], ['B', '07..07/1'], ['E', '04..04/1'], ['D', '06..06/1']]],
    ['a dependent after the cycle sees the new span', [item('A', own(4, 2, { deps: ['B'] })), item('B', own(4, 1, { deps: ['A'] })), item('F', { deps: ['B'] })], [['A', '05..06/2'], ['B', '07..07/1'], ['F', '08..08/1']]],
  ])('%s', (_, items, expected) => {
    expect(layout(items)).toEqual(expected);
  });
});

describe('schedulePlan: parents', () => {
  it('rolls nested parents up deepest first and ignores their own dates and dependencies', () => {
    const items = [
      item('P', { start: '2020-01-06', duration: 50, deps: ['L3'] }),
      item('Q', { parent: 'P', due: '2030-01-01' }),
      item('L1', own(4, 2, { parent: 'Q' })),
      item('L2', own(11, 1, { parent: 'Q' })),
      item('L3', own(12, 4, { parent: 'P' })),
    ];
    expect(layout(items)).toEqual([
      ['L1', '04..05/2'],
      ['L2', '11..11/1'],
      ['L3', '12..15/4'],
      ['Q', '04..11/6'],
      ['P', '04..15/10'], // with Q rolled up first; P alone would only see L3
    ]);
  });

  it('gives no span to a parent without a scheduled child', () => {
    expect(layout([item('P', own(4, 5)), item('C', { parent: 'P' }), item('X', own(4, 1))])).toEqual([['X', '04..04/1']]);
  });

  it('lets a dependency on a parent move nothing', () => {
    const items = [item('P'), item('C', own(11, 3, { parent: 'P' })), item('B', own(4, 1, { deps: ['P'] }))];
    expect(layout(items)).toEqual([['C', '11..13/3'], ['B', '04..04/1'], ['P', '11..13/3']]);
  });

  it('ends on a cycle of parents', () => {
    // P and Q name each other; only P has a scheduled child. A self-parent is a parent of nothing scheduled.
    const items = [item('P', { parent: 'Q' }), item('Q', { parent: 'P' }), item('L', own(5, 2, { parent: 'P' })), item('S', own(4, 1, { parent: 'S' }))];
    expect(layout(items)).toEqual([['L', '05..06/2'], ['P', '05..06/2']]);
  });

  it('keeps the order in which ids got a span, ids like "10" and "2" included', () => {
    const items = [item('10', { deps: ['2'], duration: 2 }), item('2', own(4, 1)), item('P'), item('1', own(5, 1, { parent: 'P' })), item('0', { deps: ['10'] })];
    expect([...schedulePlan(items).keys()]).toEqual(['2', '1', '10', '0', 'P']);
  });
});

describe('dependencyOrder', () => {
  it.each<[string, string[], Record<string, string[]>, string[]]>([
    ['first in, first out', ['a', 'b', 'c', 'd'], { b: ['c'], c: ['a'] }, ['a', 'd', 'c', 'b']],
    ['self and unknown ids are ignored', ['a', 'b'], { a: ['a', 'zz'], b: ['a'] }, ['a', 'b']],
    ['a duplicate dependency counts twice, and twice is released', ['b', 'a'], { b: ['a', 'a'] }, ['a', 'b']],
    ['cycle members and what waits on them come last, in list order', ['x', 'a', 'b', 'y', 'z'], { a: ['b'], b: ['a'], x: ['a'], z: ['y'] }, ['y', 'z', 'x', 'a', 'b']],
    ['each id once', ['a', 'b', 'a'], { a: ['b'] }, ['b', 'a']],
  ])('%s', (_, ids, deps, expected) => {
    expect(dependencyOrder(ids, new Map(Object.entries(deps)))).toEqual(expected);
  });
});

describe('parentDepth', () => {
  const byId = new Map(
    [
      item('root'),
      item('mid', { parent: 'root' }),
      item('leaf', { parent: 'mid' }),
      item('orphan', { parent: 'gone' }),
      item('a', { parent: 'b' }),
      item('b', { parent: 'a' }),
      item('tail', { parent: 'a' }),
      item('self', { parent: 'self' }),
      item('blank', { parent: '' }),
    ].map((i) => [i.id!, i]),
  );
  const expected = { root: 0, mid: 1, leaf: 2, orphan: 1, a: 2, b: 2, tail: 3, self: 1, blank: 0 };

  it.each(Object.entries(expected))('%s is %d deep, walked and memoised alike', (id, depth) => {
    expect(parentDepth(id, byId)).toBe(depth);
    expect(parentDepths(byId).get(id)).toBe(depth);
  });

  it('is 0 for an unknown id', () => {
    expect(parentDepth('nobody', byId)).toBe(0);
  });
});

describe('findCriticalPath', () => {
  const critical = (items: SchedulableItem[], calendar?: CalendarInput) => [...findCriticalPath(items, schedulePlan(items, calendar), calendar)];

  it.each<[string, SchedulableItem[], string[]]>([
    ['without dependencies: the items ending last', [item('A', own(4, 5)), item('B', own(6, 3)), item('C', own(4, 3))], ['A', 'B']],
    ['a chain and a parallel item with slack', [item('A', own(4, 2)), item('B', { deps: ['A'], duration: 3 }), item('C', own(4, 1))], ['A', 'B']],
    ['a slack of exactly one work day is not critical', [item('A', own(4, 2)), item('B', own(4, 3))], ['B']],
    ['... also across a weekend', [item('A', own(8, 1)), item('B', own(11, 1))], ['B']],
    ['a dependent inside a cycle without a latest start yet is ignored', [item('A', own(4, 2, { deps: ['B'] })), item('B', own(4, 3, { deps: ['A'] }))], ['A', 'B']],
    // P's own dependency on X counts here: X must end before P's latest start, so X starts late.
    ['parents take part with their own dependencies', [item('P', { deps: ['X'] }), item('L', own(4, 2, { parent: 'P' })), item('X', own(11, 1))], []],
    ['... and without them the item ending last is critical', [item('P'), item('L', own(4, 2, { parent: 'P' })), item('X', own(11, 1))], ['X']],
    ['an empty plan', [], []],
    ['an unscheduled plan', [item('A', { duration: 3 }), item('B', { deps: ['A'] })], []],
  ])('%s', (_, items, expected) => {
    expect(critical(items)).toEqual(expected);
  });

  it('considers only items with a span that reads as dates', () => {
    const items = [item('A', own(4, 2)), item('B', own(4, 1))];
    const schedule = new Map([
      ['A', { start: 'soon', end: 'later', duration: 2 }],
      ['B', { start: d(4), end: d(4), duration: 1 }],
      ['ghost', { start: d(4), end: d(29), duration: 20 }],
    ]);
    expect([...findCriticalPath(items, schedule)]).toEqual(['B']);
  });
});
