// The Plan screen's rules, apart from drawing them: the choice tables, where
// an item belongs and which focus the shell's scope gives, what the search,
// filters and focus let through, the sort orders, the tag list of the filter
// menu, the target of new items, and which items Auto-schedule writes.

import type { ChatRequest } from '../foundation/chat-stream';
import type { CalendarInput } from './calendar';
import { parseChecklist, planCollator, planStatuses, priorityOf, statusOf, type PlanItem } from './plan-store';
import type { Schedule } from './scheduler';
import { dueOf } from './span';

export interface PlanOption {
  key: string;
  label: string;
}

export const planGroupings: readonly PlanOption[] = [
  { key: 'status', label: 'Status' },
  { key: 'priority', label: 'Priority' },
  { key: 'assignee', label: 'Assignee' },
  { key: 'project', label: 'Project' },
  { key: 'scope', label: 'Scope' },
  { key: 'none', label: 'None' },
];

export type PlanSort = 'manual' | 'due' | 'priority' | 'status' | 'title';

export const planSortOrders: readonly PlanOption[] = [
  { key: 'manual', label: 'Manual order' },
  { key: 'due', label: 'Due date' },
  { key: 'priority', label: 'Priority' },
  { key: 'status', label: 'Status' },
  { key: 'title', label: 'Title' },
];

export const planTypeFilters: readonly PlanOption[] = [
  { key: 'task', label: 'Tasks' },
  { key: 'risk', label: 'Risks' },
  { key: 'feature', label: 'Features' },
];

export const priorityRank: Readonly<Record<string, number>> = { urgent: 0, high: 1, normal: 2, low: 3 };
/** A priority outside the table sorts after "low". */
const UNKNOWN_PRIORITY_RANK = 4;
const statusPositions = new Map(planStatuses.map((s, i) => [s.key, i]));

export function statusRank(key: string): number {
  return statusPositions.get(key) ?? 99;
}

/** The label of a key in a choice table; the first entry's for a key not in it. */
export function optionLabel(table: readonly PlanOption[], key: string): string {
  return (table.find((o) => o.key === key) ?? table[0]).label;
}

// ---------------------------------------------------------------------------
// Places and the focus

/** "all", "you", "master" or a project name. */
export type PlanFocus = string;
export type PlanPlace = 'project' | 'you' | 'master';

const PERSONAL_SCOPES = new Set(['me', 'you', 'personal']);

/** Where an item belongs: its project, the person (personal scopes, or the person scope's id), else the master context. */
export function placeOf(item: PlanItem, personScope = ''): PlanPlace {
  if (item.project) return 'project';
  const scope = (item.scope || '').toLowerCase();
  if (scope.includes('user') || PERSONAL_SCOPES.has(scope)) return 'you';
  if (personScope && scope === personScope.toLowerCase()) return 'you';
  return 'master';
}

export interface PlanProject {
  name: string;
  count: number;
}

/** The distinct project names of the plan in locale order, each with its number of items. */
export function planProjects(all: readonly PlanItem[]): PlanProject[] {
  const counts = new Map<string, number>();
  for (const item of all) if (item.project) counts.set(item.project, (counts.get(item.project) ?? 0) + 1);
  return [...counts.keys()].sort(planCollator.compare).map((name) => ({ name, count: counts.get(name)! }));
}

export interface ShellScope {
  /** The project scope's value (a project's key), empty for all work. */
  projectScope: string;
  /** What the shell shows for it (`scopeLabel`). */
  scopeLabel: string;
  personScoped: boolean;
}

/**
 * The focus the shell's scope gives: the plan's project named by the scope's
 * label or value (else the value itself); without a project, "you" while the
 * person scope is on, else "all", a focus on the master context staying.
 */
export function focusFromScope(scope: ShellScope, projectNames: readonly string[], current: PlanFocus): PlanFocus {
  if (scope.projectScope) {
    return projectNames.find((name) => name === scope.scopeLabel || name === scope.projectScope) ?? scope.projectScope;
  }
  if (scope.personScoped) return 'you';
  return current === 'master' ? 'master' : 'all';
}

export function focusLabel(focus: PlanFocus, scopeLabel: string): string {
  if (focus === 'all') return 'All work';
  if (focus === 'you') return 'Just you';
  if (focus === 'master') return 'Master context';
  return focus || scopeLabel || 'All work';
}

/**
 * The project scope for a project the plan names: the key of the shell's
 * project whose name or id is that name, else the name (the scope then shows
 * it as it is).
 */
export function projectScopeFor<P extends { id?: unknown; name?: unknown }>(name: string, projects: readonly P[], keyOf: (p: P) => string): string {
  const match = projects.find((p) => p.name === name) ?? projects.find((p) => p.id === name);
  return (match && keyOf(match)) || name;
}

export interface PlanTarget {
  scope: string;
  project?: string;
}

/** Where new items go: the focused project, the person, else the master context. */
export function newItemTarget(focus: PlanFocus): PlanTarget {
  if (focus === 'you') return { scope: 'user' };
  if (focus === 'all' || focus === 'master' || !focus) return { scope: 'master' };
  return { scope: 'project', project: focus };
}

// ---------------------------------------------------------------------------
// Filtering

export interface PlanFilters {
  /** As typed: not trimmed. */
  search: string;
  types: ReadonlySet<string>;
  statuses: ReadonlySet<string>;
  priorities: ReadonlySet<string>;
  tags: ReadonlySet<string>;
}

export const noFilters: PlanFilters = { search: '', types: new Set(), statuses: new Set(), priorities: new Set(), tags: new Set() };

/** Chosen values of the four filters together. */
export function chosenCount(f: PlanFilters): number {
  return f.types.size + f.statuses.size + f.priorities.size + f.tags.size;
}

/** The items the search, the four filters and the focus let through, in their order. */
export function filterPlan(items: readonly PlanItem[], f: PlanFilters, focus: PlanFocus, personScope = ''): PlanItem[] {
  const needle = f.search.toLowerCase();
  const { types, statuses, priorities, tags } = f;
  const place = focus === 'all' ? null : focus === 'you' || focus === 'master' ? focus : 'project';
  const out: PlanItem[] = [];
  for (const item of items) {
    if (needle && !item.title.toLowerCase().includes(needle)) continue;
    if (types.size && !types.has(item.type)) continue;
    if (statuses.size && !statuses.has(statusOf(item))) continue;
    if (priorities.size && !priorities.has(priorityOf(item))) continue;
    if (tags.size && !(item.meta.tags ?? []).some((t) => tags.has(t))) continue;
    if (place === 'project') {
      if (item.project !== focus) continue;
    } else if (place && placeOf(item, personScope) !== place) continue;
    out.push(item);
  }
  return out;
}

// ---------------------------------------------------------------------------
// Sorting

const UNORDERED = 1_000_000_000;

/**
 * A stable sort: each item's key is read once, then positions are compared,
 * ties keeping the order of `items`.
 */
function sortByKeys<K>(items: readonly PlanItem[], keyOf: (item: PlanItem) => K, compare: (a: K, b: K, ia: PlanItem, ib: PlanItem) => number): PlanItem[] {
  const n = items.length;
  const keys = new Array<K>(n);
  const at = new Array<number>(n);
  for (let i = 0; i < n; i++) {
    keys[i] = keyOf(items[i]);
    at[i] = i;
  }
  at.sort((a, b) => compare(keys[a], keys[b], items[a], items[b]) || a - b);
  const out = new Array<PlanItem>(n);
  for (let i = 0; i < n; i++) out[i] = items[at[i]];
  return out;
}

const byNumber = (a: number, b: number) => a - b;

/** Manual order: `meta.order` ascending (missing last), equal orders by title. */
export function manualOrder(items: readonly PlanItem[]): PlanItem[] {
  return sortByKeys(
    items,
    (item) => (typeof item.meta.order === 'number' ? item.meta.order : UNORDERED),
    (a, b, ia, ib) => a - b || planCollator.compare(ia.title, ib.title),
  );
}

/** The items in a sort order; a sort key outside the table keeps the plan's order. */
export function sortPlan(items: readonly PlanItem[], sort: string, cal?: CalendarInput): PlanItem[] {
  switch (sort) {
    case 'manual':
      return manualOrder(items);
    case 'due':
      return sortByKeys(
        items,
        (item) => dueOf(item, cal),
        (a, b) => (a === undefined ? (b === undefined ? 0 : 1) : b === undefined ? -1 : a < b ? -1 : a > b ? 1 : 0),
      );
    case 'priority':
      return sortByKeys(items, (item) => priorityRank[priorityOf(item)] ?? UNKNOWN_PRIORITY_RANK, byNumber);
    case 'status':
      return sortByKeys(items, (item) => statusRank(statusOf(item)), byNumber);
    case 'title':
      return sortByKeys(items, (item) => item.title, (a, b) => planCollator.compare(a, b));
    default:
      return [...items];
  }
}

// ---------------------------------------------------------------------------
// Tags

export interface TagCount {
  tag: string;
  count: number;
}

/** The filter menu shows its tag search only above this many tags. */
export const TAG_SEARCH_ABOVE = 6;

/** Every tag of the plan with the number of items carrying it, most used first, then in locale order. */
export function planTagList(all: readonly PlanItem[]): TagCount[] {
  const counts = new Map<string, number>();
  for (const item of all) {
    const tags = item.meta.tags;
    if (!tags?.length) continue;
    for (const tag of tags.length > 1 ? new Set(tags) : tags) counts.set(tag, (counts.get(tag) ?? 0) + 1);
  }
  return [...counts].map(([tag, count]) => ({ tag, count })).sort((a, b) => b.count - a.count || planCollator.compare(a.tag, b.tag));
}

/** The chosen tags still in the list; the same set when none left it. */
export function pruneChosenTags(chosen: ReadonlySet<string>, list: readonly TagCount[]): ReadonlySet<string> {
  if (!chosen.size) return chosen;
  const known = new Set(list.map((t) => t.tag));
  for (const tag of chosen) if (!known.has(tag)) return new Set([...chosen].filter((t) => known.has(t)));
  return chosen;
}

/** The tags containing the trimmed query, in lower case. */
export function narrowTags(list: readonly TagCount[], query: string): TagCount[] {
  const q = query.trim().toLowerCase();
  return q ? list.filter((t) => t.tag.toLowerCase().includes(q)) : [...list];
}

// ---------------------------------------------------------------------------
// Selection, counts, AI actions

/** With `additive` the id is toggled; otherwise it becomes the selection, or clears it when it was exactly that. */
export function nextSelection(now: ReadonlySet<string>, id: string, additive: boolean): ReadonlySet<string> {
  if (!additive) return now.size === 1 && now.has(id) ? new Set() : new Set([id]);
  const next = new Set(now);
  if (next.has(id)) next.delete(id);
  else next.add(id);
  return next;
}

/** "1 item", "2 items". */
export function countOf(n: number, word: string): string {
  return `${n} ${word}${n === 1 ? '' : 's'}`;
}

export interface ScheduleWrite {
  id: string;
  /** The record the span was computed from. */
  item: PlanItem;
  patch: { start: string; due: string; duration: number };
}

/**
 * What Auto-schedule writes, in the schedule's order: items with a start, a
 * due date, a dependency, or a child, whose stored start, due date or
 * duration differs from their span.
 */
export function scheduleWrites(items: readonly PlanItem[], schedule: Schedule): ScheduleWrite[] {
  const byId = new Map<string, PlanItem>();
  const parents = new Set<string>();
  for (const item of items) {
    byId.set(item.id, item);
    if (item.meta.parent) parents.add(item.meta.parent);
  }
  const out: ScheduleWrite[] = [];
  for (const [id, span] of schedule) {
    const item = byId.get(id);
    if (!item) continue;
    const { meta } = item;
    const planned = !!meta.start || !!meta.due || (meta.deps?.length ?? 0) > 0 || parents.has(id);
    if (!planned) continue;
    if (meta.start === span.start && meta.due === span.end && meta.duration === span.duration) continue;
    out.push({ id, item, patch: { start: span.start, due: span.end, duration: span.duration } });
  }
  return out;
}

/** Task titles of a drafted plan: the checklist rules, at most 20. */
export function parseDraftChecklist(text: string): string[] {
  return parseChecklist(text, 20);
}

/** The chat request that drafts a plan; the shell's scope goes along when it is set. */
export function draftRequest(description: string, projectScope: string, personScope: string): ChatRequest {
  const req: ChatRequest = {
    prompt: `Draft a task plan for: ${description.trim()}. Return ONLY a short markdown checklist, one task per line, no preamble.`,
  };
  if (projectScope) {
    req.project_id = projectScope;
    req.project = projectScope;
  }
  if (personScope) req.person = personScope;
  return req;
}
