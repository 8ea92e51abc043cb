// What the Table view draws, as pure rules: its sections (its own grouping,
// not the Board's or the List's), each row's indent, the heading and footer
// figures, where a cell editor opens, and what each editor's text writes.
// Every line of the table is one fixed height, so the view draws only the
// lines in the scrolled window.

import type { PlanItem, PlanItemMeta } from './plan-item';
import { isItemDone, itemProgress, planGroupKey, priorityLook, statusLook } from './view-helpers';

/** Height of every row, heading rows included; the style sheet draws them at this size. */
export const TABLE_ROW_H = 38;

/** Width the editor keeps free to its right, and the room it keeps above the window's bottom. */
export const EDITOR_ROOM_W = 240;
export const EDITOR_ROOM_H = 40;

export const ALL_SECTION = '__all';

export interface TableSection {
  key: string;
  label: string;
  color: string;
  items: PlanItem[];
  /** False for the single section of "none", which has no heading row. */
  heading: boolean;
}

const NO_KEY = '—';

const GROUPINGS = new Set(['status', 'priority', 'assignee', 'project', 'scope']);

/** The Board's and List's key, except that a project falls back to the scope and no value reads "—". */
export function tableSectionKey(item: PlanItem, groupBy: string): string {
  if (!GROUPINGS.has(groupBy)) return ALL_SECTION;
  if (groupBy === 'project') return item.project || item.scope || NO_KEY;
  return planGroupKey(item, groupBy) || NO_KEY;
}

/** Status and priority keys take their table's look; every other key is its own label. */
export function sectionLook(key: string, groupBy: string): { label: string; color: string } {
  if (groupBy === 'status') return statusLook(key);
  if (groupBy === 'priority') return priorityLook(key);
  return { label: key, color: 'var(--accent)' };
}

/** Sections in the order their keys first occur in `items`, each in the order of `items`. */
export function groupTableRows(items: readonly PlanItem[], groupBy: string): TableSection[] {
  const byKey = new Map<string, PlanItem[]>();
  const grouped = GROUPINGS.has(groupBy);
  for (const item of items) {
    const key = tableSectionKey(item, groupBy);
    const list = byKey.get(key);
    if (list) list.push(item);
    else byKey.set(key, [item]);
  }
  if (!grouped) return [{ key: ALL_SECTION, label: '', color: 'var(--accent)', items: byKey.get(ALL_SECTION) ?? [], heading: false }];
  return [...byKey].map(([key, list]) => ({ key, ...sectionLook(key, groupBy), items: list, heading: true }));
}

/**
 * Parent links followed from the item through the whole plan. A parent that
 * is no item of the plan still counts as a level; a link back to an item
 * already met ends the walk without counting.
 */
export function itemDepth(item: PlanItem, byId: ReadonlyMap<string, PlanItem> | ((id: string) => PlanItem | undefined)): number {
  const find = typeof byId === 'function' ? byId : (id: string) => byId.get(id);
  const met = new Set<string>([item.id]);
  let depth = 0;
  let parent = item.meta.parent;
  while (typeof parent === 'string' && parent !== '') {
    if (met.has(parent)) break;
    depth++;
    const next = find(parent);
    if (!next) break;
    met.add(parent);
    parent = next.meta.parent;
  }
  return depth;
}

const durationOf = (item: PlanItem) => {
  const d = item.meta.duration;
  return typeof d === 'number' && Number.isFinite(d) ? d : 0;
};

/** A sum of day counts without the noise of binary fractions. */
const days = (n: number) => `${Number(n.toFixed(2))}d`;

/** A heading's figures: "3/5 done · 60% · 12d". */
export function sectionAggregate(items: readonly PlanItem[]): string {
  let done = 0;
  let total = 0;
  for (const item of items) {
    if (isItemDone(item)) done++;
    total += durationOf(item);
  }
  const share = items.length ? Math.round((done / items.length) * 100) : 0;
  return `${done}/${items.length} done · ${share}% · ${days(total)}`;
}

export interface TableFooter {
  count: string;
  days: string;
  progress: string;
}

/** The footer over every visible item, collapsed sections included; the progress average is unclamped. */
export function tableFooter(items: readonly PlanItem[]): TableFooter {
  let total = 0;
  let progress = 0;
  for (const item of items) {
    total += durationOf(item);
    progress += itemProgress(item);
  }
  const average = items.length ? Math.round(progress / items.length) : 0;
  return { count: `${items.length} items`, days: days(total), progress: `${average}%` };
}

export type TableLine =
  | { kind: 'head'; section: TableSection }
  | { kind: 'row'; section: TableSection; item: PlanItem };

export interface TableLayout {
  /** Lines in all: headings and, unless their section is collapsed, its rows. */
  count: number;
  lineAt(index: number): TableLine;
  /** The line of an item's row, or -1 when it has none. */
  rowOf(id: string): number;
}

/**
 * Where each line of the table falls, without a record per line: an edit
 * lays the table out again, and a plan of thousands of items must not cost
 * thousands of records for the few dozen lines in view.
 */
export function layoutTable(sections: readonly TableSection[], collapsed: ReadonlySet<string>): TableLayout {
  // starts[s]: the line of section s's heading (or first row); rows[s]: its rows shown.
  const starts: number[] = [];
  const rows: number[] = [];
  let count = 0;
  for (const section of sections) {
    starts.push(count);
    const shown = section.heading && collapsed.has(section.key) ? 0 : section.items.length;
    rows.push(shown);
    count += (section.heading ? 1 : 0) + shown;
  }
  const sectionAt = (index: number) => {
    let lo = 0;
    let hi = sections.length - 1;
    while (lo < hi) {
      const mid = (lo + hi + 1) >> 1;
      if (starts[mid] <= index) lo = mid;
      else hi = mid - 1;
    }
    return lo;
  };
  return {
    count,
    lineAt(index) {
      const s = sectionAt(index);
      const section = sections[s];
      const offset = index - starts[s] - (section.heading ? 1 : 0);
      return offset < 0 ? { kind: 'head', section } : { kind: 'row', section, item: section.items[offset] };
    },
    rowOf(id) {
      for (let s = 0; s < sections.length; s++) {
        const at = sections[s].items.findIndex((i) => i.id === id);
        if (at !== -1) return at < rows[s] ? starts[s] + (sections[s].heading ? 1 : 0) + at : -1;
      }
      return -1;
    },
  };
}

/** The lines that reach into the scrolled window widened by `overscan` pixels: first index and one past the last. */
export function linesInWindow(count: number, top: number, height: number, overscan: number, lineH = TABLE_ROW_H): [number, number] {
  const from = Math.max(0, Math.floor((top - overscan) / lineH));
  const to = Math.min(count, Math.ceil((top + height + overscan) / lineH));
  return [Math.min(from, to), to];
}

export interface AnchorRect {
  left: number;
  top: number;
  bottom: number;
}

/** Where an editor opens: under its anchor, pulled back inside the window. */
export function editorPlacement(anchor: AnchorRect, win: { width: number; height: number }): { left: number; top: number } {
  return {
    left: Math.max(8, Math.min(anchor.left, win.width - EDITOR_ROOM_W)),
    top: Math.min(anchor.bottom + 4, win.height - EDITOR_ROOM_H),
  };
}

type Patch = Partial<PlanItemMeta>;

/** A whole number of work days above 0, else none; text that is no number counts as 0. */
export function durationInputPatch(text: string): Patch {
  const n = Number(text.trim());
  const whole = Number.isFinite(n) ? Math.max(0, Math.round(n)) : 0;
  return { duration: whole > 0 ? whole : undefined };
}

/** Comma-separated tags, trimmed, empty pieces dropped; none left removes them. */
export function tagsInputPatch(text: string): Patch {
  const tags = text.split(',').map((t) => t.trim()).filter(Boolean);
  return { tags: tags.length ? tags : undefined };
}

export function assigneeInputPatch(text: string): Patch {
  return { assignee: text.trim() || undefined };
}
