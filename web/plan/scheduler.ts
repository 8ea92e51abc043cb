// Placing plan items by their finish-to-start dependencies, rolling parents
// up from their children, and finding the critical path of a schedule.
//
// Only leaves are scheduled: a parent's own dates and dependencies are never
// used, it takes the earliest start and latest end of its children. Items are
// placed once, in dependency order; members of a dependency cycle and
// everything waiting on one come last, in list order, and are placed against
// whatever spans exist at that moment, without repeating until anything settles.

import { addWorkdaysIndex, compileCalendar, countWorkdaysIndex, exclusiveCount, type CalendarInput, type DayCalendar } from './calendar';
import { dayIndexOf } from './dates';
import type { SchedulableItem } from './plan-item';
import { itemDaySpan, toPlanSpan, wholeDuration, type DaySpan, type PlanSpan } from './span';

/**
 * Item id to span. Iteration order is the order in which ids first got a
 * span: own spans in list order, then spans given only by dependencies in
 * placement order, then parents in roll-up order. (A Map, so ids such as
 * "10" and "2" keep that order.)
 */
export type Schedule = Map<string, PlanSpan>;

function hasId(item: SchedulableItem | null | undefined): item is SchedulableItem & { id: string } {
  return item != null && typeof item.id === 'string' && item.id !== '';
}

function parentOf(item: SchedulableItem | undefined): string | undefined {
  const parent = item?.meta?.parent;
  return typeof parent === 'string' && parent !== '' ? parent : undefined;
}

function depsOf(item: SchedulableItem): readonly unknown[] {
  const deps = item.meta?.deps;
  return Array.isArray(deps) ? deps : [];
}

/**
 * The items that have an id, indexed by it. A later item with the same id
 * replaces an earlier one; `ids` keeps each id once, where it first appears.
 */
function indexItems(items: readonly (SchedulableItem | null | undefined)[]) {
  const byId = new Map<string, SchedulableItem>();
  const ids: string[] = [];
  for (const item of items) {
    if (!hasId(item)) continue;
    if (!byId.has(item.id)) ids.push(item.id);
    byId.set(item.id, item);
  }
  return { byId, ids };
}

/**
 * Kahn's algorithm with a first-in, first-out queue over positions 0..n-1.
 * `deps[i]` lists positions i waits on (no self references; a duplicate counts twice).
 * Positions that never become free (cycles and what waits on them) follow in order.
 */
function kahn(deps: readonly (readonly number[])[]): number[] {
  const n = deps.length;
  const inDegree = new Int32Array(n);
  const dependents: number[][] = Array.from({ length: n }, () => []);
  for (let i = 0; i < n; i++) {
    inDegree[i] = deps[i].length;
    for (const d of deps[i]) dependents[d].push(i);
  }
  const queue: number[] = [];
  for (let i = 0; i < n; i++) if (inDegree[i] === 0) queue.push(i);
  const done = new Uint8Array(n);
  const order: number[] = [];
  for (let head = 0; head < queue.length; head++) {
    const i = queue[head];
    if (done[i]) continue;
    done[i] = 1;
    order.push(i);
    for (const j of dependents[i]) if (--inDegree[j] <= 0 && !done[j]) queue.push(j);
  }
  for (let i = 0; i < n; i++) if (!done[i]) order.push(i);
  return order;
}

/** For each id, the positions of its dependencies among `ids`, other than itself. */
function positionsOf(ids: readonly string[], depsFor: (id: string, i: number) => readonly unknown[]): number[][] {
  const position = new Map<string, number>();
  ids.forEach((id, i) => position.set(id, i));
  return ids.map((id, i) => {
    const kept: number[] = [];
    for (const dep of depsFor(id, i)) {
      const p = typeof dep === 'string' ? position.get(dep) : undefined;
      if (p !== undefined && p !== i) kept.push(p);
    }
    return kept;
  });
}

/**
 * Orders ids so that each comes after the ids it depends on, ties in list
 * order. Dependencies outside the list or on the id itself are ignored;
 * ids in or behind a cycle come last, in list order. Each id appears once.
 */
export function dependencyOrder(ids: readonly string[], deps: ReadonlyMap<string, readonly string[]>): string[] {
  const distinct = [...new Set(ids)];
  return kahn(positionsOf(distinct, (id) => deps.get(id) ?? [])).map((i) => distinct[i]);
}

/** Steps from an item up its parents until an item without a parent, a missing item, or one seen before. */
export function parentDepth(id: string, byId: ReadonlyMap<string, SchedulableItem>): number {
  const seen = new Set<string>();
  let currentId = id;
  let current = byId.get(id);
  let steps = 0;
  while (current !== undefined && !seen.has(currentId)) {
    const parent = parentOf(current);
    if (parent === undefined) break;
    seen.add(currentId);
    currentId = parent;
    current = byId.get(parent);
    steps++;
  }
  return steps;
}

/**
 * `parentDepth` of every indexed id at once, each item visited once: an item
 * is one deeper than its parent, except on a cycle of parents, where every
 * member's depth is the cycle's length (the walk stops on its return).
 */
export function parentDepths(byId: ReadonlyMap<string, SchedulableItem>): Map<string, number> {
  const depth = new Map<string, number>();
  const onPath = new Map<string, number>();
  const path: string[] = [];
  for (const startId of byId.keys()) {
    if (depth.has(startId)) continue;
    let below = 0; // depth of the item above the path's top
    for (let id = startId; ; ) {
      const known = depth.get(id);
      if (known !== undefined) {
        below = known;
        break;
      }
      const cycleAt = onPath.get(id);
      if (cycleAt !== undefined) {
        const length = path.length - cycleAt;
        for (const member of path.splice(cycleAt)) {
          depth.set(member, length);
          onPath.delete(member);
        }
        below = length;
        break;
      }
      const parent = parentOf(byId.get(id));
      if (parent === undefined) {
        depth.set(id, 0);
        below = 0;
        break;
      }
      onPath.set(id, path.length);
      path.push(id);
      if (!byId.has(parent)) break; // one step, to no item
      id = parent;
    }
    while (path.length > 0) {
      const id = path.pop()!;
      onPath.delete(id);
      depth.set(id, ++below);
    }
  }
  return depth;
}

function daySchedule(items: readonly (SchedulableItem | null | undefined)[], cal: DayCalendar): Map<string, DaySpan> {
  const { byId, ids } = indexItems(items);

  // Parents in order of first mention, each with its children in list order.
  const children = new Map<string, string[]>();
  for (const id of ids) {
    const parent = parentOf(byId.get(id));
    if (parent === undefined || !byId.has(parent)) continue;
    const list = children.get(parent);
    if (list) list.push(id);
    else children.set(parent, [id]);
  }
  const leaves = ids.filter((id) => !children.has(id));

  const schedule = new Map<string, DaySpan>();
  const own: (DaySpan | undefined)[] = leaves.map((id) => itemDaySpan(byId.get(id)!, cal));
  leaves.forEach((id, i) => {
    const span = own[i];
    if (span) schedule.set(id, span);
  });

  const order = kahn(positionsOf(leaves, (id) => depsOf(byId.get(id)!)));
  for (const i of order) {
    const id = leaves[i];
    const item = byId.get(id)!;
    let after: number | undefined;
    for (const dep of depsOf(item)) {
      if (typeof dep !== 'string' || dep === id) continue;
      const span = schedule.get(dep);
      if (span === undefined) continue;
      const next = addWorkdaysIndex(cal, span.end, 1);
      if (after === undefined || next > after) after = next;
    }
    if (after === undefined) continue;
    const ownSpan = own[i];
    const duration = ownSpan ? ownSpan.duration : wholeDuration(item.meta?.duration) || 1;
    const start = ownSpan && ownSpan.start > after ? ownSpan.start : after;
    schedule.set(id, { start, end: addWorkdaysIndex(cal, start, duration - 1), duration });
  }

  // Roll-up, deepest parents first so that nested parents see their children's spans.
  const depths = parentDepths(byId);
  const parents = [...children.keys()].sort((a, b) => depths.get(b)! - depths.get(a)!);
  for (const parent of parents) {
    let start = Infinity;
    let end = -Infinity;
    for (const child of children.get(parent)!) {
      const span = schedule.get(child);
      if (span === undefined) continue;
      if (span.start < start) start = span.start;
      if (span.end > end) end = span.end;
    }
    if (start === Infinity) continue;
    schedule.set(parent, { start, end, duration: Math.max(1, Math.abs(countWorkdaysIndex(cal, start, end))) });
  }
  return schedule;
}

/**
 * Schedules a plan: every leaf starts on the work day after the latest end
 * among its dependencies that have a span, unless its own start is later, and
 * keeps its own duration; parents span their children.
 */
export function schedulePlan(items: readonly (SchedulableItem | null | undefined)[], calendar?: CalendarInput): Schedule {
  const schedule: Schedule = new Map();
  for (const [id, span] of daySchedule(items, compileCalendar(calendar))) schedule.set(id, toPlanSpan(span));
  return schedule;
}

/**
 * The ids whose start cannot move: a backward pass from the project's last
 * end through each item's dependents gives its latest start, and an item is
 * critical when at most one work day lies between its start and its latest
 * start. Parents take part with their own dependencies. Result in list order.
 */
export function findCriticalPath(items: readonly (SchedulableItem | null | undefined)[], schedule: ReadonlyMap<string, PlanSpan>, calendar?: CalendarInput): Set<string> {
  const cal = compileCalendar(calendar);
  const { byId, ids: indexed } = indexItems(items);
  const ids: string[] = [];
  const starts: number[] = [];
  const ends: number[] = [];
  const durations: number[] = [];
  for (const id of indexed) {
    const span = schedule.get(id);
    const start = dayIndexOf(span?.start);
    const end = dayIndexOf(span?.end);
    if (start === undefined || end === undefined) continue; // no span, or one that is no plan date
    ids.push(id);
    starts.push(start);
    ends.push(end);
    durations.push(span!.duration);
  }
  const critical = new Set<string>();
  if (ids.length === 0) return critical;
  let projectEnd = ends[0];
  for (const end of ends) if (end > projectEnd) projectEnd = end;

  const deps = positionsOf(ids, (id) => depsOf(byId.get(id)!));
  const dependents: number[][] = ids.map(() => []);
  deps.forEach((list, i) => {
    for (const d of list) dependents[d].push(i);
  });

  const order = kahn(deps);
  const latestStart: (number | undefined)[] = new Array(ids.length);
  for (let k = order.length - 1; k >= 0; k--) {
    const i = order[k];
    let finish: number | undefined;
    for (const j of dependents[i]) {
      const ls = latestStart[j];
      if (ls === undefined) continue; // inside a cycle, not reached yet
      const candidate = addWorkdaysIndex(cal, ls, -1);
      if (finish === undefined || candidate < finish) finish = candidate;
    }
    latestStart[i] = addWorkdaysIndex(cal, finish ?? projectEnd, -(durations[i] - 1));
  }
  // Slack is counted arithmetically, never by walking the days between.
  ids.forEach((id, i) => {
    if (exclusiveCount(countWorkdaysIndex(cal, starts[i], latestStart[i]!)) === 0) critical.add(id);
  });
  return critical;
}
