// The work calendar: which days are work days, and moving and counting by
// work days. The rules are those of a day-by-day walk with move limits (so a
// calendar whose holidays cover every work day still ends), but the walk is
// computed: whole weeks by multiplication, holidays by binary search over a
// sorted list. Results equal the walk's, including where a limit stops it.

import { dayIndexOf, DAY_MS, formatDayIndex, weekdayOfIndex } from './dates';

export interface WorkCalendar {
  /** Weekday numbers that are work days: 0 = Sunday ... 6 = Saturday. */
  workdays: number[];
  /** Plan dates that are days off. */
  holidays: string[];
}

/** A calendar as callers hand it in: missing or partial records are allowed. */
export type CalendarInput = { readonly workdays?: readonly number[]; readonly holidays?: readonly string[] } | null | undefined;

/** Moves allowed while snapping to a work day. */
export const SNAP_LIMIT = 4_000;
/** Moves allowed while stepping by work days. */
export const STEP_LIMIT = 100_000;
/** Days examined when counting work days. */
export const COUNT_LIMIT = 200_000;

const MONDAY_TO_FRIDAY = [1, 2, 3, 4, 5];

/** Monday to Friday, no holidays; a new record on every call. */
export function defaultWorkCalendar(): WorkCalendar {
  return { workdays: [...MONDAY_TO_FRIDAY], holidays: [] };
}

/** The calendar's workdays, or Monday to Friday when it has none. */
export function calendarWorkdays(calendar?: CalendarInput): number[] {
  const list: unknown = calendar?.workdays;
  return Array.isArray(list) && list.length > 0 ? [...list] : [...MONDAY_TO_FRIDAY];
}

/** A calendar prepared for arithmetic on day indices. */
export interface DayCalendar {
  /** 1 for a weekday that is a work day. */
  readonly mask: Uint8Array;
  /** Work weekdays per week, 0 to 7. */
  readonly perWeek: number;
  /** `runs[weekday * 8 + length]`: work weekdays among `length` days from `weekday` on. */
  readonly runs: Uint8Array;
  /** Holidays that fall on a work weekday, as sorted distinct day indices. */
  readonly holidays: readonly number[];
  readonly holidaySet: ReadonlySet<number>;
}

// Calendars without holidays, by their weekday bits: every caller's default is one of them.
const withoutHolidays: (DayCalendar | undefined)[] = [];

function buildCalendar(bits: number, holidaySet: ReadonlySet<number>): DayCalendar {
  const mask = new Uint8Array(7);
  let perWeek = 0;
  for (let w = 0; w < 7; w++) {
    mask[w] = (bits >> w) & 1;
    perWeek += mask[w];
  }
  const runs = new Uint8Array(56);
  for (let w = 0; w < 7; w++) for (let len = 1; len <= 7; len++) runs[w * 8 + len] = runs[w * 8 + len - 1] + mask[(w + len - 1) % 7];
  return { mask, perWeek, runs, holidays: [...holidaySet].sort((a, b) => a - b), holidaySet };
}

export function compileCalendar(calendar?: CalendarInput): DayCalendar {
  const given: unknown = calendar?.workdays;
  const workdays: readonly unknown[] = Array.isArray(given) && given.length > 0 ? given : MONDAY_TO_FRIDAY;
  let bits = 0;
  for (const w of workdays) if (typeof w === 'number' && Number.isInteger(w) && w >= 0 && w <= 6) bits |= 1 << w;
  const holidaySet = new Set<number>();
  const list: unknown = calendar?.holidays;
  if (Array.isArray(list)) {
    for (const text of list) {
      const index = typeof text === 'string' ? dayIndexOf(text) : undefined;
      if (index !== undefined && bits & (1 << weekdayOfIndex(index))) holidaySet.add(index);
    }
  }
  if (holidaySet.size > 0) return buildCalendar(bits, holidaySet);
  return (withoutHolidays[bits] ??= buildCalendar(bits, holidaySet));
}

export function isWorkdayIndex(cal: DayCalendar, index: number): boolean {
  return cal.mask[weekdayOfIndex(index)] === 1 && !cal.holidaySet.has(index);
}

function lowerBound(sorted: ArrayLike<number>, value: number): number {
  let lo = 0;
  let hi = sorted.length;
  while (lo < hi) {
    const mid = (lo + hi) >>> 1;
    if (sorted[mid] < value) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

function holidaysBetween(cal: DayCalendar, lo: number, hi: number): number {
  if (cal.holidays.length === 0) return 0;
  return lowerBound(cal.holidays, hi + 1) - lowerBound(cal.holidays, lo);
}

/** Work days in the closed range lo..hi (0 when hi < lo). */
export function workdaysBetween(cal: DayCalendar, lo: number, hi: number): number {
  if (hi < lo) return 0;
  const n = hi - lo + 1;
  const weekdays = Math.floor(n / 7) * cal.perWeek + cal.runs[weekdayOfIndex(lo) * 8 + (n % 7)];
  return weekdays - holidaysBetween(cal, lo, hi);
}

/** Work days among the days at distances first..t from `origin` in direction `dir`. */
function workdaysAlong(cal: DayCalendar, origin: number, dir: 1 | -1, first: number, t: number): number {
  return dir > 0 ? workdaysBetween(cal, origin + first, origin + t) : workdaysBetween(cal, origin - t, origin - first);
}

/**
 * Walking from `origin` in direction `dir`, the distance t at which the days
 * at distances first..t hold k work days, or `limit` when they do not by then.
 */
function seek(cal: DayCalendar, origin: number, dir: 1 | -1, first: number, k: number, limit: number): number {
  if (cal.perWeek === 0) return limit;
  // The k-th work weekday, ignoring holidays: a lower bound of the answer.
  const weeks = Math.floor((k - 1) / cal.perWeek);
  if (!(weeks * 7 < limit)) return limit;
  let left = k - weeks * cal.perWeek;
  let t = first + weeks * 7;
  const from = origin + dir * t;
  for (let o = 0; ; o++) {
    if (cal.mask[weekdayOfIndex(from + dir * o)] && --left === 0) {
      t += o;
      break;
    }
  }
  if (t >= limit) return limit;
  if (cal.holidays.length === 0 || workdaysAlong(cal, origin, dir, first, t) >= k) return t;
  // Holidays in the way: the smallest distance that reaches k, by bisection.
  if (workdaysAlong(cal, origin, dir, first, limit) < k) return limit;
  let lo = t + 1;
  let hi = limit;
  while (lo < hi) {
    const mid = Math.floor((lo + hi) / 2);
    if (workdaysAlong(cal, origin, dir, first, mid) >= k) hi = mid;
    else lo = mid + 1;
  }
  return lo;
}

/** The first work day from `index` on in direction `dir` (the day itself included), within the snap limit. */
export function snapIndex(cal: DayCalendar, index: number, dir: 1 | -1): number {
  if (isWorkdayIndex(cal, index)) return index;
  return index + dir * seek(cal, index, dir, 0, 1, SNAP_LIMIT);
}

/**
 * `addWorkdays` on a day index: snap to a work day in the direction of n
 * (forward for 0), then step |n| work days, a fraction counting as a whole day.
 */
export function addWorkdaysIndex(cal: DayCalendar, index: number, n: number): number {
  if (cal.perWeek === 0) return index;
  const dir = n < 0 ? -1 : 1;
  const snapped = snapIndex(cal, index, dir);
  const k = Math.ceil(Math.abs(n));
  if (!(k > 0)) return snapped;
  return snapped + dir * seek(cal, snapped, dir, 1, k, STEP_LIMIT);
}

/** `countWorkdays` on day indices: signed, both ends included. */
export function countWorkdaysIndex(cal: DayCalendar, a: number, b: number): number {
  if (a === b) return isWorkdayIndex(cal, a) ? 1 : 0;
  const lo = Math.min(a, b);
  const count = workdaysBetween(cal, lo, Math.min(Math.max(a, b), lo + COUNT_LIMIT - 1));
  return count === 0 ? 0 : a < b ? count : -count;
}

/** The inclusive count moved one step toward zero. */
export function exclusiveCount(inclusive: number): number {
  return inclusive > 0 ? inclusive - 1 : inclusive < 0 ? inclusive + 1 : 0;
}

/** Whether a UTC day (epoch milliseconds) is a work day of the calendar. */
export function isWorkday(day: number, calendar?: CalendarInput): boolean {
  return isWorkdayIndex(compileCalendar(calendar), Math.floor(day / DAY_MS));
}

/**
 * Moves a plan date by n work days. The date first snaps to a work day in
 * the direction of n (forward for 0); a fractional n moves by the next whole
 * number. An invalid date comes back unchanged.
 */
export function addWorkdays(date: string, n: number, calendar?: CalendarInput): string {
  const index = dayIndexOf(date);
  if (index === undefined) return date;
  return formatDayIndex(addWorkdaysIndex(compileCalendar(calendar), index, n));
}

/** Work days from a to b, both included; negative when b is before a; 0 for an invalid date. */
export function countWorkdays(a: string, b: string, calendar?: CalendarInput): number {
  const ia = dayIndexOf(a);
  const ib = dayIndexOf(b);
  if (ia === undefined || ib === undefined) return 0;
  return countWorkdaysIndex(compileCalendar(calendar), ia, ib);
}

/** `countWorkdays` moved one step toward zero: 0 when at most one work day lies between a and b. */
export function countWorkdaysExclusive(a: string, b: string, calendar?: CalendarInput): number {
  return exclusiveCount(countWorkdays(a, b, calendar));
}
