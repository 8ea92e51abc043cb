// Where everything of the Gantt view sits, and what its gestures write: the
// chart's range of days around the schedule, the ruler, the shaded days, the
// boxes of bars and diamonds, dependency curves, and the results of moving a
// bar, dragging its end and drawing a link. Pure: the view only wires these.

import { addWorkdaysIndex, compileCalendar, countWorkdaysIndex, snapIndex, type CalendarInput } from './calendar';
import { DAY_MS, dayIndexOf, formatDayIndex, planShortDate, weekdayOfIndex } from './dates';
import type { SchedulableItem } from './plan-item';
import type { PlanSpan } from './span';

export type GanttZoom = 'day' | 'week' | 'month';

/** Pixels per calendar day of each zoom. */
export const ganttScales: Readonly<Record<GanttZoom, number>> = { day: 34, week: 13, month: 4.4 };
export const GANTT_ZOOMS: readonly GanttZoom[] = ['day', 'week', 'month'];

export const GANTT_ROW_H = 36;
export const GANTT_BAR_H = 20;
/** A bar's top below its row's top, which centres it in the row. */
export const GANTT_BAR_INSET = 8;
export const GANTT_DIAMOND = 16;
export const GANTT_LABEL_W = 320;
export const GANTT_LABEL_MIN = 200;
export const GANTT_LABEL_MAX = 560;
/** Days shown before the earliest start and after the latest end. */
export const GANTT_LEAD_DAYS = 3;
export const GANTT_TAIL_DAYS = 7;
/** Days around today shown when nothing visible is scheduled. */
export const GANTT_EMPTY_BEFORE = 7;
export const GANTT_EMPTY_AFTER = 21;
/** Days that get month blocks and ticks at most. */
export const GANTT_RULER_LIMIT = 2_000;
/** The longest range whose weekends and holidays are shaded. */
export const GANTT_SHADE_LIMIT = 731;
/** How far a dependency curve's control points lie from its ends. */
export const GANTT_ARROW_PULL = 22;

/** The chart's days: UTC midnights of its first and last day, and how many days it shows. */
export interface GanttRange {
  startMs: number;
  endMs: number;
  total: number;
}

export interface GanttBox {
  left: number;
  top: number;
  width: number;
  height: number;
}

const firstIndex = (range: GanttRange) => Math.round(range.startMs / DAY_MS);

/**
 * From 3 days before the earliest scheduled start of the visible items to 7
 * days after their latest end; around today (7 days before, 21 after) when
 * none of them is scheduled. Today does not widen a range.
 */
export function ganttRange(items: readonly { id: string }[], schedule: ReadonlyMap<string, PlanSpan>, today: string): GanttRange {
  let earliest = Infinity;
  let latest = -Infinity;
  for (const item of items) {
    const span = schedule.get(item.id);
    if (!span) continue;
    const s = dayIndexOf(span.start);
    const e = dayIndexOf(span.end);
    if (s !== undefined && s < earliest) earliest = s;
    if (e !== undefined && e > latest) latest = e;
  }
  if (earliest === Infinity || latest === -Infinity) {
    const t = dayIndexOf(today) ?? Math.floor(Date.now() / DAY_MS);
    earliest = t - GANTT_EMPTY_BEFORE;
    latest = t + GANTT_EMPTY_AFTER;
  }
  const start = earliest - GANTT_LEAD_DAYS;
  const end = latest + GANTT_TAIL_DAYS;
  return { startMs: start * DAY_MS, endMs: end * DAY_MS, total: Math.max(1, end - start + 1) };
}

/** Whole days from the range's first day to a date; none for a text that is no plan date. */
export function dayOffset(range: GanttRange, date: string): number | undefined {
  const index = dayIndexOf(date);
  return index === undefined ? undefined : index - firstIndex(range);
}

/** The left edge of a date's day in the chart. */
export function dateX(range: GanttRange, date: string, ppd: number): number {
  return (dayOffset(range, date) ?? 0) * ppd;
}

/** Today's day offset when it lies in the range (its last day and the day after included), else none. */
export function todayOffset(range: GanttRange, today: string): number | null {
  const offset = dayOffset(range, today);
  return offset !== undefined && offset >= 0 && offset <= range.total ? offset : null;
}

export interface RulerBlock {
  x: number;
  width: number;
  label: string;
}

export interface RulerTick {
  x: number;
  label: string;
}

const MONTHS = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'];

/**
 * Month blocks ("Jan 2025") and day ticks over the range's first 2,000 days
 * at most: every day's number at "day" zoom; day 0 and every Monday ("Jan 6")
 * at the others.
 */
export function ganttRuler(range: GanttRange, zoom: GanttZoom): { months: RulerBlock[]; ticks: RulerTick[] } {
  const ppd = ganttScales[zoom];
  const first = firstIndex(range);
  const days = Math.min(range.total, GANTT_RULER_LIMIT);
  const months: RulerBlock[] = [];
  const ticks: RulerTick[] = [];
  let monthKey = '';
  for (let i = 0; i < days; i++) {
    const date = formatDayIndex(first + i);
    const key = date.slice(0, -3);
    if (key !== monthKey) {
      monthKey = key;
      months.push({ x: i * ppd, width: 0, label: `${MONTHS[Number(date.slice(-5, -3)) - 1]} ${date.slice(0, -6)}` });
    }
    months[months.length - 1].width += ppd;
    if (zoom === 'day') ticks.push({ x: i * ppd, label: String(Number(date.slice(-2))) });
    else if (i === 0 || weekdayOfIndex(first + i) === 1) ticks.push({ x: i * ppd, label: planShortDate(date) });
  }
  return { months, ticks };
}

/**
 * Day offsets of every Saturday, Sunday and listed holiday in the range, in
 * order; none for a range longer than 731 days. The weekend is Saturday and
 * Sunday whatever the calendar's work days.
 */
export function shadedDays(range: GanttRange, calendar?: CalendarInput): number[] {
  if (range.total > GANTT_SHADE_LIMIT) return [];
  const first = firstIndex(range);
  const holidays = new Set<number>();
  const listed: unknown = calendar?.holidays;
  if (Array.isArray(listed)) {
    for (const text of listed) {
      const index = typeof text === 'string' ? dayIndexOf(text) : undefined;
      if (index !== undefined) holidays.add(index);
    }
  }
  const out: number[] = [];
  for (let i = 0; i < range.total; i++) {
    const weekday = weekdayOfIndex(first + i);
    if (weekday === 0 || weekday === 6 || holidays.has(first + i)) out.push(i);
  }
  return out;
}

/** A bar from its start day's left edge across its last day, at least a day wide, 8 px into its row. */
export function barBox(range: GanttRange, span: PlanSpan, row: number, ppd: number): GanttBox {
  const start = dayOffset(range, span.start) ?? 0;
  const end = dayOffset(range, span.end) ?? start;
  return { left: start * ppd, top: row * GANTT_ROW_H + GANTT_BAR_INSET, width: Math.max(ppd, (end - start + 1) * ppd), height: GANTT_BAR_H };
}

/** A milestone's diamond, centred on its start day's left edge at the row's middle. */
export function diamondBox(range: GanttRange, span: PlanSpan, row: number, ppd: number): GanttBox {
  const x = dateX(range, span.start, ppd);
  const half = GANTT_DIAMOND / 2;
  return { left: x - half, top: row * GANTT_ROW_H + GANTT_ROW_H / 2 - half, width: GANTT_DIAMOND, height: GANTT_DIAMOND };
}

/** A box as a drag shows it: shifted by the days moved, or widened by the days its end was dragged (at least a day wide). */
export function previewBox(box: GanttBox, mode: 'move' | 'resize', dx: number, ppd: number): GanttBox {
  if (mode === 'move') return { ...box, left: box.left + dx * ppd };
  return { ...box, width: Math.max(ppd, box.width + dx * ppd) };
}

/** Where a dependency's curve leaves an item: just after its last day, at its row's middle (4 px in without a schedule). */
export function linkAnchor(range: GanttRange, span: PlanSpan | undefined, row: number, ppd: number): { x: number; y: number } {
  const end = span && dayOffset(range, span.end);
  return { x: end === undefined ? 4 : (end + 1) * ppd, y: row * GANTT_ROW_H + GANTT_ROW_H / 2 };
}

/**
 * The curve from the end of a dependency (after its last day, middle of its
 * row) to the start of the item that waits on it, each control point 22 px
 * in from its own end, at that end's height.
 */
export function arrowPath(range: GanttRange, from: PlanSpan, fromRow: number, to: PlanSpan, toRow: number, ppd: number): string {
  const a = linkAnchor(range, from, fromRow, ppd);
  const x2 = dateX(range, to.start, ppd);
  const y2 = toRow * GANTT_ROW_H + GANTT_ROW_H / 2;
  return `M ${a.x} ${a.y} C ${a.x + GANTT_ARROW_PULL} ${a.y}, ${x2 - GANTT_ARROW_PULL} ${y2}, ${x2} ${y2}`;
}

/** Whole calendar days a horizontal pointer movement stands for, to the nearest (half a day rounds up). */
export function dragDays(px: number, ppd: number): number {
  return Math.round(px / ppd) || 0; // never -0
}

/**
 * A bar moved by DX calendar days: it starts on the first work day on or
 * after its scheduled start + DX, but not before the work day after the
 * latest end among its scheduled dependencies, and keeps its scheduled
 * duration. None when the item has no schedule entry.
 */
export function moveResult(
  item: SchedulableItem & { id: string },
  schedule: ReadonlyMap<string, PlanSpan>,
  dx: number,
  calendar?: CalendarInput,
): { start: string; due: string } | null {
  const span = schedule.get(item.id);
  const from = span && dayIndexOf(span.start);
  if (!span || from === undefined) return null;
  const cal = compileCalendar(calendar);
  let start = snapIndex(cal, from + dx, 1);
  const deps = item.meta?.deps;
  if (Array.isArray(deps)) {
    for (const dep of deps) {
      const before = typeof dep === 'string' && dep !== item.id ? schedule.get(dep) : undefined;
      const end = before && dayIndexOf(before.end);
      if (end === undefined) continue;
      const allowed = addWorkdaysIndex(cal, end, 1);
      if (allowed > start) start = allowed;
    }
  }
  return { start: formatDayIndex(start), due: formatDayIndex(addWorkdaysIndex(cal, start, span.duration - 1)) };
}

/**
 * A bar whose end was dragged by DX calendar days: it now ends on the work
 * day on or before its scheduled end + DX (never before its start), and its
 * duration is the work days from start to that end, so the saved bar ends
 * where the drag showed it or on the work day before. None without a schedule entry.
 */
export function resizeResult(span: PlanSpan | undefined, dx: number, calendar?: CalendarInput): { start: string; due: string; duration: number } | null {
  const start = span && dayIndexOf(span.start);
  const end = span && dayIndexOf(span.end);
  if (start === undefined || end === undefined) return null;
  const cal = compileCalendar(calendar);
  const released = Math.max(start, snapIndex(cal, end + dx, -1));
  return { start: formatDayIndex(start), due: formatDayIndex(released), duration: Math.max(1, countWorkdaysIndex(cal, start, released)) };
}

/** The row under a point this far below the chart's top, or none outside the rows. */
export function rowAt(y: number, rows: number): number | null {
  const row = Math.floor(y / GANTT_ROW_H);
  return row >= 0 && row < rows ? row : null;
}

/** The first row reaching into a window of the chart and one past the last, with MARGIN pixels either side. */
export function rowsInView(top: number, height: number, rows: number, margin: number): [number, number] {
  const from = Math.max(0, Math.floor((top - margin) / GANTT_ROW_H));
  const to = Math.min(rows, Math.ceil((top + height + margin) / GANTT_ROW_H));
  return [Math.min(from, to), to];
}

/** Each id's dependencies, for `wouldCreateCycle`: a later item with the same id replaces an earlier one. */
export function dependencyLookup(all: readonly SchedulableItem[]): (id: string) => readonly unknown[] | undefined {
  const byId = new Map<string, readonly unknown[]>();
  for (const item of all) {
    const deps = item?.meta?.deps;
    if (typeof item?.id === 'string') byId.set(item.id, Array.isArray(deps) ? deps : []);
  }
  return (id) => byId.get(id);
}

/**
 * Whether SOURCE already depends on TARGET, directly or through others, so
 * that making TARGET depend on SOURCE would close a cycle. Walks depth-first
 * without recursion (a chain of any length fits), asking for each id's
 * dependencies once; an id that is no item has none.
 */
export function wouldCreateCycle(source: string, target: string, depsOf: (id: string) => readonly unknown[] | undefined): boolean {
  if (source === target) return true;
  const seen = new Set<string>([source]);
  const stack = [source];
  while (stack.length > 0) {
    const deps = depsOf(stack.pop()!);
    if (!deps) continue;
    for (const dep of deps) {
      if (typeof dep !== 'string' || seen.has(dep)) continue;
      if (dep === target) return true;
      seen.add(dep);
      stack.push(dep);
    }
  }
  return false;
}

export type LinkOutcome = { kind: 'none' } | { kind: 'cycle' } | { kind: 'link'; deps: string[] };

/**
 * What releasing a link from SOURCE onto a row does: nothing without an item
 * there, onto the source itself or onto an item that already waits on it; a
 * refusal when it would close a cycle; else the target's dependencies with
 * the source added at the end.
 */
export function linkOutcome(source: string, target: (SchedulableItem & { id: string }) | undefined, depsOf: (id: string) => readonly unknown[] | undefined): LinkOutcome {
  if (!target || target.id === source) return { kind: 'none' };
  const deps: string[] = Array.isArray(target.meta?.deps) ? [...target.meta!.deps!] : [];
  if (deps.includes(source)) return { kind: 'none' };
  if (wouldCreateCycle(source, target.id, depsOf)) return { kind: 'cycle' };
  return { kind: 'link', deps: [...deps, source] };
}

/** A dependency arrow between two visible, scheduled rows. */
export interface GanttLink {
  /** The dependency, where the arrow leaves. */
  from: string;
  to: string;
  fromRow: number;
  toRow: number;
}

/** One arrow per distinct dependency of each visible scheduled item on another visible scheduled item. */
export function ganttLinks(items: readonly (SchedulableItem & { id: string })[], schedule: ReadonlyMap<string, PlanSpan>, rowOf: ReadonlyMap<string, number>): GanttLink[] {
  const links: GanttLink[] = [];
  for (const item of items) {
    const deps = item.meta?.deps;
    if (!Array.isArray(deps) || deps.length === 0 || !schedule.has(item.id)) continue;
    const toRow = rowOf.get(item.id)!;
    const seen = deps.length > 1 ? new Set<string>() : null;
    for (const dep of deps) {
      if (typeof dep !== 'string' || dep === item.id || !schedule.has(dep)) continue;
      const fromRow = rowOf.get(dep);
      if (fromRow === undefined || seen?.has(dep)) continue;
      seen?.add(dep);
      links.push({ from: dep, to: item.id, fromRow, toRow });
    }
  }
  return links;
}

/** The arrows that reach into rows FROM to TO - 1. */
export function linksInView(links: readonly GanttLink[], from: number, to: number): GanttLink[] {
  return links.filter((l) => Math.max(l.fromRow, l.toRow) >= from && Math.min(l.fromRow, l.toRow) < to);
}
