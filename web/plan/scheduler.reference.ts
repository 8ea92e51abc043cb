// An independent statement of the scheduling rules, for tests and benchmarks
// only: dates become positions in an enumerated list of work days, so moving
// by n work days is adding n, a dependency chain is a memoised longest path,
// parents are rolled up by a post-order walk, and latest starts come from a
// backward pass. It shares no code with the scheduler and reads dates with
// the platform's Date. It assumes what the generators guarantee: distinct
// ids, no dependency cycle, no parent cycle, years from 1000 on.

import type { PlanSpan } from './span';
import type { SchedulableItem } from './plan-item';

const DAY = 86_400_000;

export interface ReferenceCalendar {
  workdays: number[];
  holidays: string[];
}

export interface ReferenceResult {
  schedule: Map<string, PlanSpan>;
  critical: Set<string>;
}

function dayOf(text: string): number {
  return Date.UTC(Number(text.slice(0, 4)), Number(text.slice(5, 7)) - 1, Number(text.slice(8, 10))) / DAY;
}

function textOf(day: number): string {
  return new Date(day * DAY).toISOString().slice(0, 10);
}

function usableDate(value: unknown): number | undefined {
  return typeof value === 'string' && /^\d{4}-\d{2}-\d{2}/.test(value) ? dayOf(value) : undefined;
}

function wholeDays(value: unknown): number {
  return typeof value === 'number' && Number.isFinite(value) && value > 0 ? Math.round(value) : 0;
}

/** Work days enumerated on demand in both directions; position 0 is the first work day on or after the anchor. */
class WorkDayList {
  private days: number[] = [];
  private first = 0; // position of days[0]
  private lo: number; // enumerated calendar days: [lo, hi)
  private hi: number;
  private chunk = 1024;

  constructor(
    private readonly isWork: (day: number) => boolean,
    anchor: number,
  ) {
    this.lo = this.hi = anchor;
  }

  private growForward(): void {
    for (let d = this.hi; d < this.hi + this.chunk; d++) if (this.isWork(d)) this.days.push(d);
    this.hi += this.chunk;
    this.chunk *= 2;
  }

  private growBack(): void {
    const earlier: number[] = [];
    for (let d = this.lo - this.chunk; d < this.lo; d++) if (this.isWork(d)) earlier.push(d);
    this.lo -= this.chunk;
    this.chunk *= 2;
    this.days = earlier.concat(this.days);
    this.first -= earlier.length;
  }

  /** Position of the first work day on or after `day`. */
  atOrAfter(day: number): number {
    while (day < this.lo) this.growBack();
    while (this.days.length === 0 || this.days[this.days.length - 1] < day) this.growForward();
    let lo = 0;
    let hi = this.days.length - 1;
    while (lo < hi) {
      const mid = (lo + hi) >> 1;
      if (this.days[mid] < day) lo = mid + 1;
      else hi = mid;
    }
    return this.first + lo;
  }

  dayAt(position: number): number {
    while (position < this.first) this.growBack();
    while (position >= this.first + this.days.length) this.growForward();
    return this.days[position - this.first];
  }
}

/** Post-order evaluation with an explicit stack: `value(id)` may read the values of `inputs(id)`. */
function evaluate<T>(ids: readonly string[], inputs: (id: string) => readonly string[], value: (id: string, done: Map<string, T>) => T): Map<string, T> {
  const done = new Map<string, T>();
  const open = new Set<string>();
  for (const root of ids) {
    if (done.has(root)) continue;
    const stack: [string, number][] = [[root, 0]];
    open.add(root);
    while (stack.length > 0) {
      const top = stack[stack.length - 1];
      const list = inputs(top[0]);
      if (top[1] < list.length) {
        const next = list[top[1]++];
        if (done.has(next)) continue;
        if (open.has(next)) throw new Error(`reference: cycle through ${next}`);
        open.add(next);
        stack.push([next, 0]);
        continue;
      }
      stack.pop();
      open.delete(top[0]);
      done.set(top[0], value(top[0], done));
    }
  }
  return done;
}

interface Span {
  s: number; // positions in the work-day list
  e: number;
  d: number;
}

export function referenceSchedule(items: readonly SchedulableItem[], calendar: ReferenceCalendar): ReferenceResult {
  const holidays = new Set(calendar.holidays);
  const workdays = calendar.workdays.length > 0 ? calendar.workdays : [1, 2, 3, 4, 5];
  const isWork = (day: number) => workdays.includes(new Date(day * DAY).getUTCDay()) && !holidays.has(textOf(day));
  const list = new WorkDayList(isWork, Date.UTC(2000, 0, 1) / DAY);

  const byId = new Map<string, SchedulableItem>();
  for (const item of items) if (item.id) byId.set(item.id, item);
  const ids = [...byId.keys()];
  const parentOf = (id: string) => {
    const p = byId.get(id)!.meta?.parent;
    return p && byId.has(p) ? p : undefined;
  };
  const childrenOf = new Map<string, string[]>();
  for (const id of ids) {
    const p = parentOf(id);
    if (p === undefined) continue;
    const list = childrenOf.get(p);
    if (list) list.push(id);
    else childrenOf.set(p, [id]);
  }
  const isLeaf = (id: string) => !childrenOf.has(id);
  const depsOf = (id: string) => (byId.get(id)!.meta?.deps ?? []).filter((d) => d !== id && byId.has(d));

  const ownSpan = (id: string): Span | undefined => {
    const meta = byId.get(id)!.meta ?? {};
    const start = usableDate(meta.start);
    const due = usableDate(meta.due);
    const days = wholeDays(meta.duration);
    if (start !== undefined) {
      const s = list.atOrAfter(start);
      if (days) return { s, e: s + days - 1, d: days };
      if (due !== undefined) {
        const e = Math.max(s, list.atOrAfter(due));
        return { s, e, d: e - s + 1 };
      }
      return { s, e: s, d: 1 };
    }
    if (due === undefined) return undefined;
    const e = list.atOrAfter(due);
    return days ? { s: e - days + 1, e, d: days } : { s: e, e, d: 1 };
  };

  // Leaves: the longest path through dependencies that are leaves with a span.
  const leafIds = ids.filter(isLeaf);
  const leafDeps = (id: string) => depsOf(id).filter(isLeaf);
  const placed = evaluate<Span | undefined>(leafIds, leafDeps, (id, done) => {
    const own = ownSpan(id);
    let after: number | undefined;
    for (const dep of leafDeps(id)) {
      const span = done.get(dep);
      if (span && (after === undefined || span.e + 1 > after)) after = span.e + 1;
    }
    if (after === undefined) return own;
    const d = own ? own.d : wholeDays(byId.get(id)!.meta?.duration) || 1;
    const s = own ? Math.max(own.s, after) : after;
    return { s, e: s + d - 1, d };
  });

  // Parents: the hull of their children's spans.
  const spans = evaluate<Span | undefined>(ids, (id) => childrenOf.get(id) ?? [], (id, done) => {
    if (isLeaf(id)) return placed.get(id);
    let hull: Span | undefined;
    for (const child of childrenOf.get(id)!) {
      const span = done.get(child);
      if (!span) continue;
      const s = hull ? Math.min(hull.s, span.s) : span.s;
      const e = hull ? Math.max(hull.e, span.e) : span.e;
      hull = { s, e, d: e - s + 1 };
    }
    return hull;
  });

  const schedule = new Map<string, PlanSpan>();
  for (const id of ids) {
    const span = spans.get(id);
    if (span) schedule.set(id, { start: textOf(list.dayAt(span.s)), end: textOf(list.dayAt(span.e)), duration: span.d });
  }

  // Backward pass over every scheduled item, parents with their own dependencies.
  const scheduled = ids.filter((id) => spans.get(id));
  const dependents = new Map<string, string[]>();
  for (const id of scheduled) {
    for (const dep of depsOf(id)) {
      if (!spans.get(dep)) continue;
      const list = dependents.get(dep);
      if (list) list.push(id);
      else dependents.set(dep, [id]);
    }
  }
  const critical = new Set<string>();
  if (scheduled.length === 0) return { schedule, critical };
  const projectEnd = scheduled.reduce((end, id) => Math.max(end, spans.get(id)!.e), -Infinity);
  const latestStart = evaluate<number>(scheduled, (id) => dependents.get(id) ?? [], (id, done) => {
    const next = dependents.get(id) ?? [];
    const finish = next.length === 0 ? projectEnd : next.reduce((f, n) => Math.min(f, done.get(n)! - 1), Infinity);
    return finish - (spans.get(id)!.d - 1);
  });
  // Critical: at most one work day in the closed range from start to latest start.
  for (const id of scheduled) if (Math.abs(latestStart.get(id)! - spans.get(id)!.s) + 1 <= 1) critical.add(id);
  return { schedule, critical };
}
