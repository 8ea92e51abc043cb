// Placing plan items by their finish-to-start dependencies, rolling parents
// up from their children, and finding the critical path of a schedule.
//
// Only leaves are scheduled: a parent's own dates and dependencies are never
// used, it takes the earliest start and latest end of its children. Items are
// placed once, in dependency order; members of a dependency cycle and
// everything waiting on one come last, in list order, and are placed against
// whatever spans exist at that moment, without repeating until anything settles.
//
// Internally items are positions 0..n-1 in list order (each id once, at its
// first appearance, standing for the last item with that id) and every
// relation is a flat array of positions, so a plan costs one id lookup per
// item and per dependency.

import { addWorkdaysIndex, compileCalendar, countWorkdaysIndex, exclusiveCount, type CalendarInput, type DayCalendar } from './calendar';
import { dayIndexOf, formatDayIndex } from './dates';
import type { SchedulableItem } from './plan-item';
import { itemDaySpan, wholeDuration, type PlanSpan } from './span';

/**
 * Item id to span. Iteration order is the order in which ids first got a
 * span: own spans in list order, then spans given only by dependencies in
 * placement order, then parents in roll-up order. (A Map, so ids such as
 * "10" and "2" keep that order.)
 */
export type Schedule = Map<string, PlanSpan>;

type ItemList = readonly (SchedulableItem | null | undefined)[];

/** Parent positions for an item without a parent, and for one whose parent is no item. */
const NO_PARENT = -2;
const MISSING_PARENT = -1;

/** Position lists: the entries of position i are `list[start[i]]` to `list[start[i + 1] - 1]`. */
interface Lists {
  start: Int32Array;
  list: Int32Array;
}

interface Indexed {
  ids: string[];
  items: SchedulableItem[];
  position: Map<string, number>;
}

/**
 * Items with an id; a later item with the same id replaces an earlier one at
 * the earlier one's place. While ids are distinct each costs one map write;
 * at the first repeated id the index starts again, looking every id up.
 */
function indexItems(items: ItemList, repeated = false): Indexed {
  const position = new Map<string, number>();
  const ids: string[] = [];
  const byPosition: SchedulableItem[] = [];
  for (const item of items) {
    const id = item?.id;
    if (typeof id !== 'string' || id === '') continue;
    if (repeated) {
      const at = position.get(id);
      if (at !== undefined) {
        byPosition[at] = item!;
        continue;
      }
    }
    position.set(id, ids.length);
    if (position.size === ids.length) return indexItems(items, true);
    ids.push(id);
    byPosition.push(item!);
  }
  return { ids, items: byPosition, position };
}

function parentOf(item: SchedulableItem | undefined): string | undefined {
  const parent = item?.meta?.parent;
  return typeof parent === 'string' && parent !== '' ? parent : undefined;
}

/**
 * In one pass over the items: for each position the positions of its known
 * dependencies other than itself, in order, duplicates kept (for every
 * position, none, or the members of a set), and its parent's position when asked.
 */
function relations(at: readonly (SchedulableItem | undefined)[], position: ReadonlyMap<string, number>, depsFor: 'all' | 'none' | Uint8Array, withParents: boolean): { deps: Lists; parent: Int32Array } {
  const n = at.length;
  const start = new Int32Array(n + 1);
  const found: number[] = [];
  const parent = new Int32Array(withParents ? n : 0);
  for (let i = 0; i < n; i++) {
    if (withParents) {
      const id = parentOf(at[i]);
      parent[i] = id === undefined ? NO_PARENT : (position.get(id) ?? MISSING_PARENT);
    }
    const list = at[i]?.meta?.deps;
    if (Array.isArray(list) && (depsFor === 'all' || (depsFor !== 'none' && depsFor[i]))) {
      for (const dep of list) {
        const p = typeof dep === 'string' ? position.get(dep) : undefined;
        if (p !== undefined && p !== i) found.push(p);
      }
    }
    start[i + 1] = found.length;
  }
  return { deps: { start, list: Int32Array.from(found) }, parent };
}

/** The reverse of `deps` among members, dependents in list order, together with each member's in-degree. */
function reverse(n: number, member: Uint8Array, deps: Lists): { dependents: Lists; inDegree: Int32Array } {
  const inDegree = new Int32Array(n);
  const start = new Int32Array(n + 1);
  for (let i = 0; i < n; i++) {
    if (!member[i]) continue;
    for (let e = deps.start[i]; e < deps.start[i + 1]; e++) {
      const j = deps.list[e];
      if (member[j]) {
        inDegree[i]++;
        start[j + 1]++;
      }
    }
  }
  for (let i = 0; i < n; i++) start[i + 1] += start[i];
  const fill = start.slice(0, n);
  const list = new Int32Array(start[n]);
  for (let i = 0; i < n; i++) {
    if (!member[i]) continue;
    for (let e = deps.start[i]; e < deps.start[i + 1]; e++) {
      const j = deps.list[e];
      if (member[j]) list[fill[j]++] = i;
    }
  }
  return { dependents: { start, list }, inDegree };
}

/**
 * Kahn's algorithm with a first-in, first-out queue over the members: each
 * comes after its dependencies, ties in list order; members that never
 * become free (cycles and what waits on them) follow in list order.
 */
function kahn(n: number, member: Uint8Array, dependents: Lists, inDegree: Int32Array): Int32Array {
  const degree = inDegree.slice();
  const queue = new Int32Array(n);
  let tail = 0;
  for (let i = 0; i < n; i++) if (member[i] && degree[i] === 0) queue[tail++] = i;
  const done = new Uint8Array(n);
  const order = new Int32Array(n);
  let count = 0;
  for (let head = 0; head < tail; head++) {
    const i = queue[head];
    if (done[i]) continue;
    done[i] = 1;
    order[count++] = i;
    for (let e = dependents.start[i]; e < dependents.start[i + 1]; e++) {
      const j = dependents.list[e];
      if (--degree[j] <= 0 && !done[j]) queue[tail++] = j;
    }
  }
  for (let i = 0; i < n; i++) if (member[i] && !done[i]) order[count++] = i;
  return order.subarray(0, count);
}

/**
 * Orders ids so that each comes after the ids it depends on, ties in list
 * order. Dependencies outside the list or on the id itself are ignored;
 * ids in or behind a cycle come last, in list order. Each id appears once.
 */
export function dependencyOrder(ids: readonly string[], deps: ReadonlyMap<string, readonly string[]>): string[] {
  const distinct = [...new Set(ids)];
  const n = distinct.length;
  const position = new Map(distinct.map((id, i) => [id, i]));
  const member = new Uint8Array(n).fill(1);
  const at = distinct.map((id): SchedulableItem => ({ id, meta: { deps: deps.get(id) as string[] | undefined } }));
  const { dependents, inDegree } = reverse(n, member, relations(at, position, 'all', false).deps);
  return Array.from(kahn(n, member, dependents, inDegree), (i) => distinct[i]);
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
 * `parentDepth` of the positions asked for, each position visited once: an
 * item is one deeper than its parent, except on a cycle of parents, where
 * every member's depth is the cycle's length (the walk stops on its return).
 */
function depthsOf(parent: Int32Array, wanted: Iterable<number>): Int32Array {
  const n = parent.length;
  const depth = new Int32Array(n).fill(-1);
  const onPath = new Int32Array(n).fill(-1);
  const path = new Int32Array(n);
  for (const first of wanted) {
    let length = 0;
    let above = 0; // depth of whatever the top of the path points at
    for (let i = first; ; i = parent[i]) {
      if (depth[i] >= 0) {
        above = depth[i];
        break;
      }
      if (onPath[i] >= 0) {
        const cycle = length - onPath[i];
        for (let k = onPath[i]; k < length; k++) depth[path[k]] = cycle;
        length = onPath[i];
        above = cycle;
        break;
      }
      if (parent[i] === NO_PARENT) {
        depth[i] = 0;
        break;
      }
      onPath[i] = length;
      path[length++] = i;
      if (parent[i] === MISSING_PARENT) break; // one step, to no item
    }
    while (length > 0) depth[path[--length]] = ++above;
  }
  return depth;
}

/** `parentDepth` of every id of an index at once. */
export function parentDepths(byId: ReadonlyMap<string, SchedulableItem>): Map<string, number> {
  const ids = [...byId.keys()];
  const position = new Map(ids.map((id, i) => [id, i]));
  const depth = depthsOf(relations(ids.map((id) => byId.get(id)), position, 'none', true).parent, ids.keys());
  return new Map(ids.map((id, i) => [id, depth[i]]));
}

/** A schedule on positions: what both the schedule and the critical path are made from. */
interface DaySchedule {
  ids: string[];
  deps: Lists;
  start: Float64Array;
  end: Float64Array;
  duration: Float64Array;
  /** Positions in the order in which they first got a span. */
  firstSpan: Int32Array;
}

function daySchedule(items: ItemList, cal: DayCalendar): DaySchedule {
  const { ids, items: at, position } = indexItems(items);
  const n = ids.length;

  const { deps, parent } = relations(at, position, 'all', true);

  // Parents in order of first mention, each with its children in list order.
  const childCount = new Int32Array(n + 1);
  const parents: number[] = [];
  for (let i = 0; i < n; i++) {
    const p = parent[i];
    if (p < 0) continue;
    if (childCount[p + 1]++ === 0) parents.push(p);
  }
  const leaf = new Uint8Array(n);
  for (let i = 0; i < n; i++) leaf[i] = childCount[i + 1] === 0 ? 1 : 0;

  const start = new Float64Array(n);
  const end = new Float64Array(n);
  const duration = new Float64Array(n);
  const has = new Uint8Array(n);
  const firstSpan = new Int32Array(n);
  let spans = 0;
  const set = (i: number, s: number, e: number, d: number) => {
    if (!has[i]) firstSpan[spans++] = i;
    has[i] = 1;
    start[i] = s;
    end[i] = e;
    duration[i] = d;
  };

  for (let i = 0; i < n; i++) {
    if (!leaf[i]) continue;
    const own = itemDaySpan(at[i], cal);
    if (own) set(i, own.start, own.end, own.duration);
  }

  // Placement. A leaf's span before its turn is its own span; parents have none yet.
  const { dependents, inDegree } = reverse(n, leaf, deps);
  for (const i of kahn(n, leaf, dependents, inDegree)) {
    let after = Number.NaN;
    for (let e = deps.start[i]; e < deps.start[i + 1]; e++) {
      const j = deps.list[e];
      if (!has[j]) continue;
      const next = addWorkdaysIndex(cal, end[j], 1);
      if (!(next <= after)) after = next;
    }
    if (Number.isNaN(after)) continue;
    const d = has[i] ? duration[i] : wholeDuration(at[i].meta?.duration) || 1;
    const s = has[i] && start[i] > after ? start[i] : after;
    set(i, s, addWorkdaysIndex(cal, s, d - 1), d);
  }

  // Roll-up, deepest parents first so that nested parents see their children's spans.
  const childStart = new Int32Array(n + 1);
  for (let i = 0; i < n; i++) childStart[i + 1] = childStart[i] + childCount[i + 1];
  const fill = childStart.slice(0, n);
  const children = new Int32Array(childStart[n]);
  for (let i = 0; i < n; i++) if (parent[i] >= 0) children[fill[parent[i]]++] = i;
  const depth = depthsOf(parent, parents);
  parents.sort((a, b) => depth[b] - depth[a]);
  for (const p of parents) {
    let s = Infinity;
    let e = -Infinity;
    for (let k = childStart[p]; k < childStart[p + 1]; k++) {
      const c = children[k];
      if (!has[c]) continue;
      if (start[c] < s) s = start[c];
      if (end[c] > e) e = end[c];
    }
    if (s !== Infinity) set(p, s, e, Math.max(1, Math.abs(countWorkdaysIndex(cal, s, e))));
  }
  return { ids, deps, start, end, duration, firstSpan: firstSpan.subarray(0, spans) };
}

function toSchedule(day: DaySchedule): Schedule {
  // Spans share most of their dates: each distinct day is formatted once.
  let first = day.firstSpan.length > 0 ? day.start[day.firstSpan[0]] : 0;
  let last = day.firstSpan.length > 0 ? day.end[day.firstSpan[0]] : -1;
  for (const i of day.firstSpan) {
    if (day.start[i] < first) first = day.start[i];
    if (day.end[i] > last) last = day.end[i];
  }
  const texts: (string | undefined)[] = last - first < 4 * day.firstSpan.length ? new Array(last - first + 1) : []; // none when the spans lie far apart
  const text = (d: number) => (texts.length > 0 ? (texts[d - first] ??= formatDayIndex(d)) : formatDayIndex(d));
  const schedule: Schedule = new Map();
  for (const i of day.firstSpan) schedule.set(day.ids[i], { start: text(day.start[i]), end: text(day.end[i]), duration: day.duration[i] });
  return schedule;
}

/**
 * Latest starts by a backward pass over the members, in reverse dependency
 * order, and the critical ones among them, in list order.
 */
function criticalOf(ids: readonly string[], member: Uint8Array, start: Float64Array, duration: Float64Array, projectEnd: number, deps: Lists, cal: DayCalendar): Set<string> {
  const n = ids.length;
  const { dependents, inDegree } = reverse(n, member, deps);
  const order = kahn(n, member, dependents, inDegree);
  const latestStart = new Float64Array(n);
  const reached = new Uint8Array(n);
  for (let k = order.length - 1; k >= 0; k--) {
    const i = order[k];
    let finish = Number.NaN;
    for (let e = dependents.start[i]; e < dependents.start[i + 1]; e++) {
      const j = dependents.list[e];
      if (!reached[j]) continue; // inside a cycle, not given a latest start yet
      const candidate = addWorkdaysIndex(cal, latestStart[j], -1);
      if (!(candidate >= finish)) finish = candidate;
    }
    latestStart[i] = addWorkdaysIndex(cal, Number.isNaN(finish) ? projectEnd : finish, -(duration[i] - 1));
    reached[i] = 1;
  }
  // Slack is counted arithmetically, never by walking the days in between.
  const critical = new Set<string>();
  for (let i = 0; i < n; i++) {
    if (member[i] && exclusiveCount(countWorkdaysIndex(cal, start[i], latestStart[i])) === 0) critical.add(ids[i]);
  }
  return critical;
}

/**
 * Schedules a plan: every leaf starts on the work day after the latest end
 * among its dependencies that have a span, unless its own start is later, and
 * keeps its own duration; parents span their children.
 */
export function schedulePlan(items: ItemList, calendar?: CalendarInput): Schedule {
  return toSchedule(daySchedule(items, compileCalendar(calendar)));
}

/**
 * The ids whose start cannot move: a backward pass from the project's last
 * end through each item's dependents gives its latest start, and an item is
 * critical when at most one work day lies between its start and its latest
 * start. Parents take part with their own dependencies. Result in list order.
 */
export function findCriticalPath(items: ItemList, schedule: ReadonlyMap<string, PlanSpan>, calendar?: CalendarInput): Set<string> {
  const cal = compileCalendar(calendar);
  const { ids, items: at, position } = indexItems(items);
  const n = ids.length;
  const member = new Uint8Array(n);
  const start = new Float64Array(n);
  const duration = new Float64Array(n);
  let projectEnd = -Infinity;
  for (let i = 0; i < n; i++) {
    const span = schedule.get(ids[i]);
    if (span === undefined) continue;
    const s = dayIndexOf(span.start);
    const e = dayIndexOf(span.end);
    if (s === undefined || e === undefined) continue; // not a span of plan dates
    member[i] = 1;
    start[i] = s;
    duration[i] = span.duration;
    if (e > projectEnd) projectEnd = e;
  }
  if (projectEnd === -Infinity) return new Set();
  return criticalOf(ids, member, start, duration, projectEnd, relations(at, position, member, false).deps, cal);
}

// Spans that format to a four-digit year, the ones a plan date can carry.
const FIRST_DAY = -719_528; // 0000-01-01
const LAST_DAY = 2_932_896; // 9999-12-31

/**
 * `schedulePlan` and `findCriticalPath` of its schedule in one pass, for views
 * that show both: the items are indexed and their dependencies resolved once.
 */
export function scheduleWithCriticalPath(items: ItemList, calendar?: CalendarInput): { schedule: Schedule; critical: Set<string> } {
  const cal = compileCalendar(calendar);
  const day = daySchedule(items, cal);
  const member = new Uint8Array(day.ids.length);
  let projectEnd = -Infinity;
  for (const i of day.firstSpan) {
    if (day.start[i] < FIRST_DAY || day.end[i] > LAST_DAY) continue; // as findCriticalPath, which cannot read them back
    member[i] = 1;
    if (day.end[i] > projectEnd) projectEnd = day.end[i];
  }
  const critical = projectEnd === -Infinity ? new Set<string>() : criticalOf(day.ids, member, day.start, day.duration, projectEnd, day.deps, cal);
  return { schedule: toSchedule(day), critical };
}
