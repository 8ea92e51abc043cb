import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { DAY_MS, formatDay, isDayString, parseDay, planShortDate, todayUtc, weekdayOfIndex } from './dates';

// The platform's own reading of a date, without Date.UTC's 1900 shift for years below 100.
function utc(year: number, month: number, day: number): number {
  const d = new Date(0);
  d.setUTCFullYear(year, month - 1, day);
  return d.getTime();
}

describe('parseDay and formatDay', () => {
  it.each([
    ['2024-03-05', '2024-03-05'],
    ['2024-03-05T23:59:59+05:00', '2024-03-05'], // only the first ten characters count
    ['2024-03-05 garbage', '2024-03-05'],
    ['2024-02-30', '2024-03-01'], // days and months carry over
    ['2023-02-29', '2023-03-01'],
    ['2024-03-00', '2024-02-29'],
    ['2024-01-00', '2023-12-31'],
    ['2024-00-10', '2023-12-10'],
    ['2024-13-01', '2025-01-01'],
    ['2024-99-99', '2032-06-07'],
    ['0099-12-31', '0099-12-31'], // years below 100 stay where they are
    ['0001-01-01', '0001-01-01'],
    ['0000-02-29', '0000-02-29'], // year 0 is a leap year
    ['0100-02-29', '0100-03-01'], // 100 is not
    ['1600-02-29', '1600-02-29'],
    ['9999-12-31', '9999-12-31'],
  ])('%s reads as %s', (text, expected) => {
    const day = parseDay(text);
    expect(day).toBe(utc(+expected.slice(0, 4), +expected.slice(5, 7), +expected.slice(8, 10)));
    expect(formatDay(day!)).toBe(expected);
    expect(isDayString(text)).toBe(true);
  });

  it.each([[''], ['2024-3-05'], ['24-03-05'], ['2024/03/05'], ['2024-03-5'], [' 2024-03-05'], ['２０２４-03-05'], ['abcd-ef-gh'], ['2024-0a-05']])('%j is no date', (text) => {
    expect(parseDay(text)).toBeUndefined();
    expect(isDayString(text)).toBe(false);
  });

  it('treats a missing value as empty text and non-texts as no date', () => {
    expect(parseDay(undefined)).toBeUndefined();
    expect(parseDay(null)).toBeUndefined();
    for (const value of [20240305, null, undefined, {}, ['2024-03-05']]) expect(isDayString(value)).toBe(false);
  });

  it('formats the UTC day of any instant', () => {
    expect(formatDay(utc(2024, 3, 5) + DAY_MS - 1)).toBe('2024-03-05');
    expect(formatDay(utc(1969, 12, 31) + 1)).toBe('1969-12-31');
    expect(todayUtc(utc(2025, 7, 4) + 5 * 3_600_000)).toBe('2025-07-04');
  });

  it('agrees with the platform for every year, month and day, carried over or not', () => {
    fc.assert(
      fc.property(fc.integer({ min: 0, max: 9999 }), fc.integer({ min: 0, max: 99 }), fc.integer({ min: 0, max: 99 }), (y, m, d) => {
        const text = `${String(y).padStart(4, '0')}-${String(m).padStart(2, '0')}-${String(d).padStart(2, '0')}`;
        const expected = utc(y, m, d);
        expect(parseDay(text)).toBe(expected);
        const iso = new Date(expected).toISOString(); // "+010000-…" past 9999, "-000001-…" before 0
        if (/^\d{4}-/.test(iso)) expect(formatDay(expected)).toBe(iso.slice(0, 10));
      }),
    );
  });

  it('numbers weekdays from Sunday as the platform does', () => {
    fc.assert(
      fc.property(fc.integer({ min: -800_000, max: 3_000_000 }), (index) => {
        expect(weekdayOfIndex(index)).toBe(new Date(index * DAY_MS).getUTCDay());
      }),
    );
  });
});

describe('planShortDate', () => {
  it.each([
    ['', ''],
    [undefined, ''],
    ['2024-01-05', 'Jan 5'],
    ['2024-12-25T10:00:00Z', 'Dec 25'],
    ['2024-10-10', 'Oct 10'],
    ['next week', 'next week'],
  ])('%j gives %j', (value, expected) => {
    expect(planShortDate(value)).toBe(expected);
  });
});
