// The calendar view's arithmetic: the days each mode shows, stepping with
// Previous and Next, the month grid, the headings, the one day each item sits
// on, the chips a cell shows and the patch a drop writes. Dates are
// "YYYY-MM-DD" texts read as UTC days; which day is today is the caller's.

import { calendarWorkdays, type CalendarInput } from './calendar';
import { dayIndexOf, formatDayIndex, planShortDate, weekdayOfIndex } from './dates';
import type { PlanItemMeta, SchedulableItem } from './plan-item';
import { dueOf } from './span';

export type CalendarMode = 'day' | '3day' | 'workweek' | 'month';

/** The mode tabs, in their order. */
export const calendarModes: readonly { mode: CalendarMode; label: string }[] = [
  { mode: 'day', label: 'Today' },
  { mode: '3day', label: '3 Days' },
  { mode: 'workweek', label: 'Work Days' },
  { mode: 'month', label: 'Calendar' },
];

export const CALENDAR_MODE_KEY = 'lyrvan.plan.cal.view';

export const WEEKDAYS = ['Sunday', 'Monday', 'Tuesday', 'Wednesday', 'Thursday', 'Friday', 'Saturday'];
export const MONTHS = ['January', 'February', 'March', 'April', 'May', 'June', 'July', 'August', 'September', 'October', 'November', 'December'];

/** The stored mode, or "month" for a missing or unknown value. */
export function calendarModeOf(stored: unknown): CalendarMode {
  return calendarModes.some((m) => m.mode === stored) ? (stored as CalendarMode) : 'month';
}

// Anchors and grid dates are always written by formatDayIndex, so their
// year, month and day sit at fixed places.
const indexOf = (date: string): number => dayIndexOf(date) ?? 0;
const yearOf = (date: string) => Number(date.slice(0, 4));
const monthOf = (date: string) => Number(date.slice(5, 7));

/** The 1st of a month; a month of 0 or 13 carries into the year before or after. */
function firstOfMonth(year: number, month: number): number {
  return indexOf(`${String(year).padStart(4, '0')}-${String(month).padStart(2, '0')}-01`);
}

/**
 * The days the day columns show: the anchor; the anchor and the two days
 * after it; or the anchor's Monday-to-Sunday week narrowed to the calendar's
 * work days (Monday to Friday when it lists none), the anchor alone when no
 * day of the week is left.
 */
export function columnDays(mode: Exclude<CalendarMode, 'month'>, anchor: string, cal?: CalendarInput): string[] {
  const at = indexOf(anchor);
  if (mode === 'day') return [formatDayIndex(at)];
  if (mode === '3day') return [0, 1, 2].map((d) => formatDayIndex(at + d));
  const monday = at - ((weekdayOfIndex(at) + 6) % 7);
  const work = new Set(calendarWorkdays(cal));
  const days: string[] = [];
  for (let d = 0; d < 7; d++) if (work.has(weekdayOfIndex(monday + d))) days.push(formatDayIndex(monday + d));
  return days.length ? days : [formatDayIndex(at)];
}

/** The anchor after Previous (-1) or Next (1): a day, three days, a week, or the 1st of the month before or after. */
export function stepAnchor(mode: CalendarMode, anchor: string, dir: 1 | -1): string {
  if (mode === 'month') return formatDayIndex(firstOfMonth(yearOf(anchor), monthOf(anchor) + dir));
  const step = mode === 'day' ? 1 : mode === '3day' ? 3 : 7;
  return formatDayIndex(indexOf(anchor) + dir * step);
}

export interface MonthCell {
  date: string;
  /** Day of the month. */
  day: number;
  /** Outside the anchor's month. */
  out: boolean;
  /** Saturday or Sunday. */
  weekend: boolean;
}

/** The anchor's month in whole weeks: from the Sunday on or before the 1st to the week that holds the last day (28, 35 or 42 cells). */
export function monthGrid(anchor: string): MonthCell[] {
  const year = yearOf(anchor);
  const month = monthOf(anchor);
  const first = firstOfMonth(year, month);
  const next = firstOfMonth(year, month + 1);
  const from = first - weekdayOfIndex(first);
  const count = Math.ceil((next - from) / 7) * 7;
  const cells: MonthCell[] = [];
  for (let i = 0; i < count; i++) {
    const index = from + i;
    const date = formatDayIndex(index);
    const weekday = weekdayOfIndex(index);
    cells.push({ date, day: Number(date.slice(8, 10)), out: index < first || index >= next, weekend: weekday === 0 || weekday === 6 });
  }
  return cells;
}

/** A heading as shown: the month's year is dimmed; the other headings have no second part. */
export interface CalendarHeading {
  text: string;
  dim?: string;
}

/**
 * "January 2026" for a month; "Monday, Jan 5" for a day; for a range the
 * first day, " – " and the last (its day alone within one month), with the
 * first day's year when it is not the current UTC year.
 */
export function calendarHeading(mode: CalendarMode, anchor: string, days: readonly string[], todayUtc: string): CalendarHeading {
  if (mode === 'month') return { text: MONTHS[monthOf(anchor) - 1], dim: String(yearOf(anchor)) };
  const first = days[0] ?? anchor;
  if (mode === 'day') return { text: `${WEEKDAYS[weekdayOfIndex(indexOf(first))]}, ${planShortDate(first)}` };
  const last = days[days.length - 1] ?? first;
  const end = first.slice(0, 7) === last.slice(0, 7) ? String(Number(last.slice(8, 10))) : planShortDate(last);
  const year = first.slice(0, 4) === todayUtc.slice(0, 4) ? '' : ` ${yearOf(first)}`;
  return { text: `${planShortDate(first)} – ${end}${year}` };
}

export const headingText = (h: CalendarHeading) => (h.dim ? `${h.text} ${h.dim}` : h.text);

/**
 * The day an item sits on: its effective due date, else its start, as the
 * date it reads as ("2025-02-30" is March 2). None without a date, and none
 * for a value that is no date (free text such as "soon"): those wait in the
 * tray rather than match no day and vanish.
 */
export function calendarDayOf(item: SchedulableItem, cal?: CalendarInput): string | undefined {
  const start = item.meta?.start;
  const text = dueOf(item, cal) ?? (typeof start === 'string' && start !== '' ? start : undefined);
  const index = text === undefined ? undefined : dayIndexOf(text);
  return index === undefined ? undefined : formatDayIndex(index);
}

export interface CalendarPlacement<T> {
  byDay: ReadonlyMap<string, T[]>;
  /** Items without a day, in the order given. */
  tray: T[];
}

/** Every item on its day, in the order given, in one pass; no cell needs to look at the plan. */
export function placeItems<T extends SchedulableItem>(items: readonly T[], cal?: CalendarInput): CalendarPlacement<T> {
  const byDay = new Map<string, T[]>();
  const tray: T[] = [];
  for (const item of items) {
    const day = calendarDayOf(item, cal);
    if (day === undefined) {
      tray.push(item);
      continue;
    }
    const list = byDay.get(day);
    if (list) list.push(item);
    else byDay.set(day, [item]);
  }
  return { byDay, tray };
}

export const CELL_CHIPS = 3;

/** How many of a month cell's chips show, and its button: "+N more" while folded, "Show less" while expanded. */
export function cellChips(count: number, expanded: boolean): { shown: number; toggle: string | null } {
  if (count <= CELL_CHIPS) return { shown: count, toggle: null };
  return expanded ? { shown: count, toggle: 'Show less' } : { shown: CELL_CHIPS, toggle: `+${count - CELL_CHIPS} more` };
}

export const CHIP_TITLE_MAX = 40;

/** A title longer than 40 characters: its first 40 without trailing white space, then "…". */
export function truncateTitle(title: string): string {
  const chars = Array.from(title);
  if (chars.length <= CHIP_TITLE_MAX) return title;
  return chars.slice(0, CHIP_TITLE_MAX).join('').trimEnd() + '…';
}

/**
 * The patch that puts an item on a day: the day becomes its due date, and a
 * start moves by the calendar days between the item's day and the drop (never
 * past the drop). A start that cannot be moved, because it or the item's day
 * is no date, becomes the drop date.
 */
export function rescheduleToDay(item: SchedulableItem, date: string, cal?: CalendarInput): Pick<PlanItemMeta, 'due' | 'start'> {
  const start = item.meta?.start;
  if (typeof start !== 'string' || start === '') return { due: date };
  const drop = dayIndexOf(date);
  const from = dayIndexOf(start);
  const current = dayIndexOf(calendarDayOf(item, cal));
  if (drop === undefined || from === undefined || current === undefined) return { due: date, start: date };
  const moved = from + (drop - current);
  return { due: date, start: moved <= drop ? formatDayIndex(moved) : date };
}

export const TRAY_CHIP_W = 220;
export const TRAY_GAP = 6;
export const TRAY_ROW_H = 30;

/** The tray's chips laid out in columns of at most 220 px, and the range of them within the scrolled window. */
export function trayWindow(count: number, width: number, top: number, height: number, overscan: number) {
  const cols = Math.max(1, Math.floor((width + TRAY_GAP) / (TRAY_CHIP_W + TRAY_GAP)));
  const rows = Math.ceil(count / cols);
  const firstRow = Math.max(0, Math.floor((top - overscan) / TRAY_ROW_H));
  const lastRow = Math.min(rows, Math.ceil((top + height + overscan) / TRAY_ROW_H));
  return { cols, height: rows * TRAY_ROW_H, top: firstRow * TRAY_ROW_H, from: Math.min(count, firstRow * cols), to: Math.min(count, Math.max(firstRow, lastRow) * cols) };
}
