// The span an item's own start, due date and duration give it, and the
// effective due date the views sort and flag by.

import { addWorkdays, addWorkdaysIndex, compileCalendar, countWorkdaysIndex, defaultWorkCalendar, type CalendarInput, type DayCalendar } from './calendar';
import { dayIndexOf, formatDayIndex } from './dates';
import type { SchedulableItem } from './plan-item';

export interface PlanSpan {
  start: string;
  /** Never before `start`. */
  end: string;
  /** Work days, at least 1. */
  duration: number;
}

/** A span on day indices, as the scheduler computes with it. */
export interface DaySpan {
  start: number;
  end: number;
  duration: number;
}

/**
 * A stored duration as a whole number of work days, or 0 when there is none:
 * not a number, not above 0, rounding to 0 (halves round up), or not finite —
 * an infinite length is a typing or transfer fault, not a plan.
 */
export function wholeDuration(value: unknown): number {
  return typeof value === 'number' && value > 0 && Number.isFinite(value) ? Math.round(value) : 0;
}

export function itemDaySpan(item: SchedulableItem, cal: DayCalendar): DaySpan | undefined {
  const meta = item.meta ?? {};
  const start = typeof meta.start === 'string' ? dayIndexOf(meta.start) : undefined;
  const due = typeof meta.due === 'string' ? dayIndexOf(meta.due) : undefined;
  const duration = wholeDuration(meta.duration);
  if (start !== undefined) {
    const s = addWorkdaysIndex(cal, start, 0);
    if (duration > 0) return { start: s, end: addWorkdaysIndex(cal, s, duration - 1), duration };
    if (due !== undefined) {
      const e = Math.max(s, addWorkdaysIndex(cal, due, 0));
      return { start: s, end: e, duration: Math.max(1, Math.abs(countWorkdaysIndex(cal, s, e))) };
    }
    return { start: s, end: s, duration: 1 };
  }
  if (due === undefined) return undefined;
  const e = addWorkdaysIndex(cal, due, 0);
  if (duration > 0) return { start: addWorkdaysIndex(cal, e, -(duration - 1)), end: e, duration };
  return { start: e, end: e, duration: 1 };
}

export function toPlanSpan(span: DaySpan): PlanSpan {
  return { start: formatDayIndex(span.start), end: formatDayIndex(span.end), duration: span.duration };
}

/**
 * The span of an item's own dates: start with duration, else start and due,
 * else due with duration, else a single day; none without a usable date. A
 * date on a day off moves forward to the next work day.
 */
export function itemSpan(item: SchedulableItem, calendar?: CalendarInput): PlanSpan | undefined {
  const span = itemDaySpan(item, compileCalendar(calendar));
  return span && toPlanSpan(span);
}

/**
 * The effective due date: the stored due date as it stands, else the last
 * work day of a start and a duration (not rounded: 2.5 ends on the second
 * work day after the start), else none. A duration below 1 ends on the start.
 */
export function dueOf(item: SchedulableItem, calendar: CalendarInput = defaultWorkCalendar()): string | undefined {
  const meta = item.meta ?? {};
  if (typeof meta.due === 'string' && meta.due !== '') return meta.due;
  const { start, duration } = meta;
  if (typeof start === 'string' && start !== '' && typeof duration === 'number' && duration > 0 && Number.isFinite(duration)) {
    return addWorkdays(start, Math.max(0, duration - 1), calendar);
  }
  return undefined;
}
