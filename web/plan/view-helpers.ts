// What every plan view is handed, and the rules three or more of them apply
// alike: done, progress, initials, date forms, overdue, board columns and list
// sections, where a task added in a group lands, and reordering by a drop.

import type { WorkCalendar } from './calendar';
import { isDayString, planShortDate, todayUtc } from './dates';
import { dueOf } from './span';
import {
  addPlanTask,
  planCollator,
  planItemById,
  planPriorities,
  planStatuses,
  priorityOf,
  statusOf,
  updatePlanMeta,
  type PlanItem,
  type PlanItemMeta,
} from './plan-store';

export { planShortDate, todayUtc };

export type PlanGrouping = 'status' | 'priority' | 'assignee' | 'project' | 'scope' | 'none';

export interface PlanViewProps {
  /** The items left after the surface's search, filters and focus, in its sort order; never empty. */
  items: readonly PlanItem[];
  /** The whole plan, unfiltered. */
  all: readonly PlanItem[];
  groupBy: PlanGrouping | string;
  cal: WorkCalendar;
  selection: ReadonlySet<string>;
  onOpen(item: PlanItem): void;
  /** With `additive` the id is toggled; otherwise it becomes the selection, or clears it when it was exactly that. */
  onSelect(id: string, additive: boolean): void;
  /** The ids of one group in their new order. */
  onReorder(ids: string[]): void;
}

export interface PlanGroup {
  /** The group's value under the grouping; empty for items without one, "all" for the single group. */
  key: string;
  label: string;
  color: string;
  items: PlanItem[];
  /** Scope and project of a task created in the group. */
  scope: string;
  project?: string;
  /** Board only: a card dropped on the column moves there. */
  droppable?: boolean;
}

const FALLBACK_COLOR = 'var(--fg3)';

export function isItemDone(item: PlanItem): boolean {
  return item.checked || statusOf(item) === 'done';
}

/**
 * Percent done. The Table and the Gantt take a stored number as it is (their
 * bars clamp it) and otherwise read the check mark; the Board clamps it and
 * otherwise reads `isItemDone`.
 */
export function itemProgress(item: PlanItem, form: 'table' | 'board' = 'table'): number {
  const p = item.meta.progress;
  if (typeof p === 'number' && Number.isFinite(p)) return form === 'board' ? Math.min(100, Math.max(0, p)) : p;
  if (form === 'board') return isItemDone(item) ? 100 : 0;
  return item.checked ? 100 : 0;
}

const firstChar = (s: string) => [...s][0] ?? '';

/** Board and List: the first letters of the first two parts of a name split at blanks, ".", "_" and "-"; "?" for none. */
export function initialsOf(name: string | undefined): string {
  const parts = String(name ?? '').trim().split(/[\s._-]+/).filter(Boolean);
  if (!parts.length) return '?';
  return (firstChar(parts[0]) + (parts[1] ? firstChar(parts[1]) : '')).toUpperCase();
}

/** The Table's form: the first letters of the first two words; empty for no name. */
export function tableInitialsOf(name: string | undefined): string {
  const trimmed = String(name ?? '').trim();
  if (!trimmed) return '';
  return [...trimmed.split(/\s+/).map(firstChar).join('')].slice(0, 2).join('').toUpperCase();
}

/** Due before today (UTC) and not done. A due that is no plan date is never overdue. */
export function isOverdue(item: PlanItem, cal?: WorkCalendar, today: string = todayUtc()): boolean {
  const due = dueOf(item, cal ?? undefined);
  return isDayString(due) && due.slice(0, 10) < today && !isItemDone(item);
}

/** A due date as Board and List show it: "MM-DD"; a value that is no plan date as it is. */
export function planMonthDay(value: string | undefined): string {
  if (!value) return '';
  return isDayString(value) ? value.slice(5, 10) : value;
}

export function itemTitle(item: PlanItem): string {
  return item.title || 'Untitled';
}

/** "Master" for none or the master context; "projects/" dropped, "users/" as "@", separators as blanks. */
export function planScopeLabel(scope: string | undefined): string {
  if (!scope || scope === 'master-context') return 'Master';
  return scope.replace(/^projects\//, '').replace(/^users\//, '@').replace(/[-_/]+/g, ' ');
}

/** The scope most items have (the first met on a tie), "master-context" for an empty plan. */
export function dominantScope(all: readonly PlanItem[]): string {
  const counts = new Map<string, number>();
  let most = 0;
  for (const item of all) {
    const n = (counts.get(item.scope) ?? 0) + 1;
    counts.set(item.scope, n);
    if (n > most) most = n;
  }
  // Map order is first appearance, so on a tie the value met first wins.
  for (const [scope, n] of counts) if (n === most) return scope;
  return 'master-context';
}

/** The Calendar's project for new items: that of the first item in the dominant scope. */
export function dominantProject(all: readonly PlanItem[]): string | undefined {
  const scope = dominantScope(all);
  return all.find((item) => item.scope === scope)?.project;
}

export function planGroupKey(item: PlanItem, groupBy: string): string {
  switch (groupBy) {
    case 'status':
      return statusOf(item);
    case 'priority':
      return priorityOf(item);
    case 'assignee':
      return item.meta.assignee || '';
    case 'project':
      return item.project || '';
    case 'scope':
      return item.scope || '';
    default:
      return 'all';
  }
}

export interface ItemLook {
  label: string;
  color: string;
}

const statusByKey = new Map(planStatuses.map((s) => [s.key, s]));
const priorityByKey = new Map(planPriorities.map((p) => [p.key, p]));

/** Label and colour of a status; a value outside the table is its own label in "var(--fg3)". */
export function statusLook(key: string): ItemLook {
  const entry = statusByKey.get(key);
  return entry ? { label: entry.label, color: entry.color } : { label: key, color: FALLBACK_COLOR };
}

export function priorityLook(key: string): ItemLook {
  const entry = priorityByKey.get(key);
  return entry ? { label: entry.label, color: entry.color } : { label: key, color: FALLBACK_COLOR };
}

/** Board and List's priority flag: the label's first letter and its tooltip; none outside the table. */
export function priorityFlag(item: PlanItem): { letter: string; title: string; color: string } | null {
  const entry = priorityByKey.get(priorityOf(item));
  return entry ? { letter: entry.label[0], title: `${entry.label} priority`, color: entry.color } : null;
}

const EMPTY_LABELS: Record<string, string> = { assignee: 'Unassigned', project: 'No project', scope: 'No scope' };

function buildGroups(items: readonly PlanItem[], all: readonly PlanItem[], groupBy: string, board: boolean): PlanGroup[] {
  const byKey = new Map<string, PlanItem[]>();
  for (const item of items) {
    const key = planGroupKey(item, groupBy);
    const list = byKey.get(key);
    if (list) list.push(item);
    else byKey.set(key, [item]);
  }
  const place = (key: string, list: PlanItem[]): Pick<PlanGroup, 'scope' | 'project'> => {
    const first = list[0];
    let scope: string;
    let project: string | undefined;
    if (groupBy === 'scope') scope = key || 'master-context';
    else if (first) scope = first.scope;
    else {
      // An empty column takes the plan's dominant scope with that scope's
      // project, as the Calendar does: "project" alone names no project.
      scope = dominantScope(all);
      project = dominantProject(all);
    }
    if (groupBy === 'project') project = key || undefined;
    else if (first) project = first.project;
    return project === undefined ? { scope } : { scope, project };
  };
  const group = (key: string, label: string, color: string): PlanGroup => {
    const list = byKey.get(key) ?? [];
    const g: PlanGroup = { key, label, color, items: list, ...place(key, list) };
    if (board) g.droppable = groupBy === 'status' || groupBy === 'priority' || groupBy === 'assignee';
    return g;
  };

  if (groupBy === 'status' || groupBy === 'priority') {
    const table = groupBy === 'status' ? planStatuses : planPriorities;
    const out: PlanGroup[] = [];
    for (const entry of table) if (board || byKey.has(entry.key)) out.push(group(entry.key, entry.label, entry.color));
    if (groupBy === 'status') {
      const known = new Set(table.map((e) => e.key));
      for (const key of byKey.keys()) if (!known.has(key)) out.push(group(key, key || 'No status', FALLBACK_COLOR));
    }
    return out;
  }
  if (groupBy === 'assignee' || groupBy === 'project' || groupBy === 'scope') {
    const keys = [...byKey.keys()].sort((a, b) => (a === '' ? -1 : b === '' ? 1 : planCollator.compare(a, b)));
    const color = groupBy === 'assignee' ? 'var(--info)' : 'var(--accent)';
    return keys.map((key) => {
      if (key === '') return group(key, EMPTY_LABELS[groupBy], FALLBACK_COLOR);
      return group(key, groupBy === 'scope' ? planScopeLabel(key) : key, color);
    });
  }
  const g: PlanGroup = { key: 'all', label: 'All items', color: FALLBACK_COLOR, items: [...items], ...place('all', [...items]) };
  if (board) g.droppable = false;
  return [g];
}

/** Board columns: every status or priority column, even empty ones. */
export function buildBoardColumns(items: readonly PlanItem[], all: readonly PlanItem[], groupBy: string): PlanGroup[] {
  return buildGroups(items, all, groupBy, true);
}

/** List sections: only status and priority sections that hold items. */
export function buildListGroups(items: readonly PlanItem[], all: readonly PlanItem[], groupBy: string): PlanGroup[] {
  return buildGroups(items, all, groupBy, false);
}

/** The metadata patch that puts an item into a group, or none for groupings that are not edits. */
export function groupDropPatch(groupBy: string, key: string): Partial<PlanItemMeta> | null {
  if (groupBy === 'status') return { status: key };
  if (groupBy === 'priority') return { priority: key };
  if (groupBy === 'assignee') return { assignee: key || undefined };
  return null;
}

/**
 * The group's ids with the dragged one moved before the target (to the end
 * when the target is gone), handed to `onReorder`; nothing when no drag is on,
 * the item is its own target, there is no `onReorder` or the dragged item is
 * not of this group.
 */
export function reorderGroupIds(
  groupIds: readonly string[],
  dragged: string | null | undefined,
  target: string,
  onReorder?: (ids: string[]) => void,
): string[] | null {
  if (!dragged || dragged === target || !onReorder || !groupIds.includes(dragged)) return null;
  const rest = groupIds.filter((id) => id !== dragged);
  const at = rest.indexOf(target);
  rest.splice(at === -1 ? rest.length : at, 0, dragged);
  onReorder(rest);
  return rest;
}

/**
 * Adds a task typed into a group's field: created in the group's scope and
 * project, put into the group, then opened. A blank title adds nothing.
 * Answers false only when the task could not be created, so the caller can
 * give the typed title back; a task made whose group write failed stays, and
 * counts as added.
 */
export async function addTaskToGroup(
  group: PlanGroup,
  groupBy: string,
  title: string,
  onOpen: (item: PlanItem) => void,
): Promise<boolean> {
  const text = title.trim();
  if (!text) return true;
  let item: PlanItem;
  try {
    item = await addPlanTask(group.scope, group.project, text);
  } catch {
    return false;
  }
  try {
    const patch = groupDropPatch(groupBy, group.key);
    if (patch) await updatePlanMeta(item.id, patch);
    onOpen(planItemById(item.id) ?? item);
  } catch {
    // The task exists; the list shows it where the service keeps it.
  }
  return true;
}

/**
 * The item a view's drag carries, outside the view's state so every card, row
 * and zone reads it at once. A drag's end can reach the page through another
 * channel than the pointer, and so on a busy machine after the next drag
 * began: the end of a drag that is no longer under way ends nothing.
 */
export function dragToken() {
  let id: string | null = null;
  return {
    get id(): string | null {
      return id;
    },
    start(next: string): void {
      id = next;
    },
    /** The dragged item, for its drop, which ends the drag. */
    take(): string | null {
      const was = id;
      id = null;
      return was;
    },
    /** The end of `of`'s drag: whether that was the drag under way (or none was); it is over now. */
    end(of: string): boolean {
      if (id !== null && id !== of) return false;
      id = null;
      return true;
    },
    clear(): void {
      id = null;
    },
  };
}

/**
 * The drag and drop handlers of a row that moves by dragging (the List's and
 * the Table's): DRAGGING answers the item being dragged in that view, if any;
 * a row never takes a drop of itself.
 */
export function rowDragHandlers(id: string, dragging: () => string | null, on: { start(): void; over(): void; drop(): void }) {
  return {
    onDragStart: (e: DragEvent) => {
      on.start();
      if (e.dataTransfer) e.dataTransfer.effectAllowed = 'move';
    },
    onDragOver: (e: DragEvent) => {
      const token = dragging();
      if (!token || token === id) return;
      e.preventDefault();
      if (e.dataTransfer) e.dataTransfer.dropEffect = 'move';
      on.over();
    },
    onDrop: (e: DragEvent) => {
      e.preventDefault();
      on.drop();
    },
  };
}
