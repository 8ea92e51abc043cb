import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { addWorkdays, calendarWorkdays, countWorkdays, countWorkdaysExclusive, defaultWorkCalendar, isWorkday, type CalendarInput } from './calendar';
import { parseDay } from './dates';

// 2024-03-04 is a Monday.
const MON = '2024-03-04';
const FRI = '2024-03-08';
const SAT = '2024-03-09';
const SUN = '2024-03-10';
const NEXT_MON = '2024-03-11';

const DAY = 86_400_000;
const dayOf = (text: string) => Date.UTC(+text.slice(0, 4), +text.slice(5, 7) - 1, +text.slice(8, 10)) / DAY;
const textOf = (day: number) => new Date(day * DAY).toISOString().slice(0, 10);
const plus = (text: string, days: number) => textOf(dayOf(text) + days);

/** Every `step`-th day from `from`, `count` of them. */
function everyNth(from: string, step: number, count: number): string[] {
  return Array.from({ length: count }, (_, i) => plus(from, i * step));
}

// The rules as literal day-by-day walks, the way they read.
function walker(calendar: CalendarInput) {
  const given = calendar?.workdays;
  const workdays = Array.isArray(given) && given.length > 0 ? given : [1, 2, 3, 4, 5];
  const holidays = new Set((calendar?.holidays ?? []).map(dayOf));
  const isWork = (day: number) => workdays.includes(new Date(day * DAY).getUTCDay()) && !holidays.has(day);
  return {
    add(date: string, n: number): string {
      let day = dayOf(date);
      if (!workdays.some((w) => w >= 0 && w <= 6 && Number.isInteger(w))) return textOf(day);
      const dir = n < 0 ? -1 : 1;
      for (let moves = 0; !isWork(day) && moves < 4000; moves++) day += dir;
      let left = Math.abs(n);
      for (let moves = 0; left > 0 && moves < 100_000; moves++) {
        day += dir;
        if (isWork(day)) left--;
      }
      return textOf(day);
    },
    count(a: string, b: string): number {
      const [x, y] = [dayOf(a), dayOf(b)];
      if (x === y) return isWork(x) ? 1 : 0;
      let count = 0;
      for (let day = Math.min(x, y), seen = 0; day <= Math.max(x, y) && seen < 200_000; day++, seen++) if (isWork(day)) count++;
      return x < y ? count : -count || 0; // no negative zero
    },
  };
}

describe('addWorkdays', () => {
  it.each<[string, number, string, CalendarInput?]>([
    [SAT, 0, NEXT_MON], // a count of zero snaps forward
    [SAT, -1, '2024-03-07'], // back to Friday, then one work day
    [FRI, 1, NEXT_MON],
    [NEXT_MON, -1, FRI],
    [MON, 10, '2024-03-18'],
    [MON, -10, '2024-02-19'],
    [MON, 1.5, '2024-03-06'], // a fraction moves by the next whole number
    [MON, -0.5, '2024-03-01'],
    [SUN, -0, NEXT_MON], // negative zero is a count of zero
    [SUN, Number.NaN, NEXT_MON],
    ['2024-02-23', 5, '2024-03-01'], // through 29 February
    ['2024-12-27', 3, '2025-01-01'],
    ['2024-03-09T18:00:00Z', 0, NEXT_MON], // a timestamp gives a plain date
    ['0099-12-31', 2, '0100-01-04'], // a Thursday of the year 99
    [FRI, 1, '2024-03-12', { workdays: [1, 2, 3, 4, 5], holidays: [NEXT_MON] }],
    [SAT, 0, '2024-03-12', { holidays: ['2024-03-11T00:00:00Z'] }], // workdays missing: Monday to Friday
    [MON, 0, SAT, { workdays: [0, 6], holidays: [] }],
    [MON, 1, SUN, { workdays: [0, 6], holidays: [] }],
    [SAT, 0, NEXT_MON, { workdays: [], holidays: [] }],
    [SAT, 0, NEXT_MON, null],
    [SAT, 5, SAT, { workdays: [7, 9], holidays: [] }], // no weekday at all: unmoved
    ['2024-02-30', 1, '2024-03-01', { workdays: [7], holidays: [] }], // ... but formatted again
  ])('%s %d → %s %j', (date, n, expected, calendar) => {
    expect(addWorkdays(date, n, calendar)).toBe(expected);
  });

  it.each([[''], ['soon'], ['2024-3-4']])('returns %j unchanged', (text) => {
    expect(addWorkdays(text, 3)).toBe(text);
  });

  it('stops a snap after 4,000 moves, then steps on', () => {
    // Mondays are the only work days, and the next 700 Mondays are off.
    const cal = { workdays: [1], holidays: everyNth(NEXT_MON, 7, 700) };
    expect(addWorkdays('2024-03-05', 0, cal)).toBe(plus('2024-03-05', 4000));
    expect(addWorkdays('2024-03-05', 1, cal)).toBe(plus(NEXT_MON, 700 * 7));
    // backwards: the snap stops 4,000 days back, the step finds the Monday before the holidays
    expect(addWorkdays(plus('2024-03-05', 4900), -1, cal)).toBe(MON);
  });

  it('stops stepping after 100,000 moves', () => {
    const cal = { workdays: [1], holidays: everyNth(NEXT_MON, 7, 15_000) };
    expect(addWorkdays(MON, 2, cal)).toBe(plus(MON, 100_000));
    expect(addWorkdays(MON, Infinity)).toBe(plus(MON, 100_000));
    expect(addWorkdays(MON, 1e300)).toBe(plus(MON, 100_000));
    expect(addWorkdays(MON, -Infinity)).toBe(plus(MON, -100_000));
    // From a Wednesday, 14,285 weeks and Thursday to Monday: the 71,428th work day is reached on the last move.
    const wed = '2024-03-06';
    expect(addWorkdays(wed, 71_428)).toBe(plus(wed, 100_000));
    expect(addWorkdays(wed, 71_427)).toBe(plus(wed, 99_999 - 2));
    expect(addWorkdays(wed, 71_429)).toBe(plus(wed, 100_000)); // one more is out of reach
  });

  it('agrees with the day-by-day walk on any calendar', () => {
    const date = fc.integer({ min: dayOf('1990-01-01'), max: dayOf('2060-12-31') }).map(textOf);
    const calendar = fc.record({
      workdays: fc.oneof(fc.subarray([0, 1, 2, 3, 4, 5, 6]), fc.constant([8, 1.5]), fc.constant([3, 9])),
      holidays: fc
        .array(fc.tuple(fc.integer({ min: -300, max: 300 }), fc.oneof(fc.integer({ min: 1, max: 30 }), fc.integer({ min: 3990, max: 4100 }))), { maxLength: 6 })
        .map((runs) => runs.flatMap(([from, length]) => Array.from({ length }, (_, i) => textOf(dayOf('2024-01-01') + from + i)))),
    });
    const n = fc.oneof(fc.integer({ min: -400, max: 400 }), fc.double({ min: -20, max: 20, noNaN: true }), fc.constantFrom(0, -0, Number.NaN));
    fc.assert(
      fc.property(date, n, calendar, (d, k, cal) => {
        expect(addWorkdays(d, k, cal)).toBe(walker(cal).add(d, k));
      }),
    );
    fc.assert(
      fc.property(fc.integer({ min: -600, max: 600 }), n, calendar, (offset, k, cal) => {
        const d = plus('2024-01-01', offset); // inside the holidays
        expect(addWorkdays(d, k, cal)).toBe(walker(cal).add(d, k));
      }),
    );
  }, 60_000); // the walks are slow on a busy machine
});

describe('countWorkdays', () => {
  it.each<[string, string, number, CalendarInput?]>([
    [MON, FRI, 5],
    [FRI, MON, -5],
    [SAT, SUN, 0],
    [SUN, SAT, 0],
    [SAT, SAT, 0],
    [MON, MON, 1],
    [MON, '2024-03-18', 11],
    [MON, '2024-03-18', 10, { workdays: [1, 2, 3, 4, 5], holidays: [NEXT_MON] }],
    [NEXT_MON, NEXT_MON, 0, { holidays: [NEXT_MON] }],
    ['2024-01-01', '2024-12-31', 262],
    ['2024-01-01', '2024-12-31', 104, { workdays: [0, 6], holidays: [] }],
    ['', MON, 0],
    [MON, 'x', 0],
    // only 200,000 days are examined: 28,571 weeks and a Monday to Wednesday
    ['1900-01-01', '2800-01-01', 142_858],
    ['2800-01-01', '1900-01-01', -142_858],
  ])('%s to %s is %d %j', (a, b, expected, calendar) => {
    expect(countWorkdays(a, b, calendar)).toBe(expected);
  });

  it.each([
    [FRI, NEXT_MON, 1],
    [FRI, SUN, 0],
    [NEXT_MON, FRI, -1],
    [MON, FRI, 4],
    [SAT, SUN, 0],
    [MON, MON, 0],
  ])('exclusive %s to %s is %d', (a, b, expected) => {
    expect(countWorkdaysExclusive(a, b)).toBe(expected);
  });

  it('agrees with the day-by-day walk on any calendar', () => {
    const calendar = fc.record({
      workdays: fc.subarray([0, 1, 2, 3, 4, 5, 6]),
      holidays: fc.array(fc.integer({ min: -400, max: 400 }).map((o) => plus('2024-01-01', o)), { maxLength: 60 }),
    });
    const date = fc.integer({ min: -3000, max: 3000 }).map((o) => plus('2024-01-01', o));
    fc.assert(
      fc.property(date, date, calendar, (a, b, cal) => {
        expect(countWorkdays(a, b, cal)).toBe(walker(cal).count(a, b));
      }),
    );
  }, 60_000);
});

describe('calendars', () => {
  it('counts weekdays and holidays as work days or not', () => {
    const cal = { workdays: [1, 2, 3, 4, 5], holidays: ['2024-03-05', 'not a date'] };
    expect([MON, '2024-03-05', SAT, SUN, NEXT_MON].map((d) => isWorkday(parseDay(d)!, cal))).toEqual([true, false, false, false, true]);
    expect(isWorkday(parseDay(SAT)! + 3_600_000, { workdays: [6], holidays: [] })).toBe(true);
  });

  it('falls back to Monday to Friday and hands out fresh defaults', () => {
    expect(calendarWorkdays(undefined)).toEqual([1, 2, 3, 4, 5]);
    expect(calendarWorkdays({ workdays: [], holidays: [] })).toEqual([1, 2, 3, 4, 5]);
    expect(calendarWorkdays({ workdays: [0, 6], holidays: [] })).toEqual([0, 6]);
    const first = defaultWorkCalendar();
    first.workdays.push(6);
    first.holidays.push(MON);
    expect(defaultWorkCalendar()).toEqual({ workdays: [1, 2, 3, 4, 5], holidays: [] });
  });
});
