// Where each part of the List view sits: section heads, rows and add rows
// have fixed heights (the style sheet draws them at these sizes), so the view
// draws only what lies in the scrolled window and a plan of 20,000 items
// costs what the rows on screen cost.

import type { PlanItem } from './plan-item';
import type { PlanGroup } from './view-helpers';

export const LIST_HEAD_H = 44;
export const LIST_ROW_H = 40;
/** A row with a description line under its title. */
export const LIST_ROW_DESC_H = 54;
export const LIST_ADD_H = 36;
/** Space below each section. */
export const LIST_GAP = 14;

export type ListLineKind = 'head' | 'row' | 'add';

export interface ListLine {
  kind: ListLineKind;
  /** Index of the section in the layout. */
  section: number;
  item?: PlanItem;
  top: number;
  height: number;
}

export interface ListSection {
  group: PlanGroup;
  top: number;
  /** Without the gap below it. */
  height: number;
  /** Its lines are `lines[from]` to `lines[to - 1]`. */
  from: number;
  to: number;
}

export interface ListLayout {
  sections: ListSection[];
  lines: ListLine[];
  height: number;
}

export function hasDescription(item: PlanItem): boolean {
  const d = item.meta.description;
  return typeof d === 'string' && d.trim() !== '';
}

/** Heads, then (unless collapsed) each row and the add row, section by section. */
export function layoutList(groups: readonly PlanGroup[], collapsed: (key: string) => boolean): ListLayout {
  const sections: ListSection[] = [];
  const lines: ListLine[] = [];
  let y = 0;
  groups.forEach((group, s) => {
    const top = y;
    const from = lines.length;
    lines.push({ kind: 'head', section: s, top: y, height: LIST_HEAD_H });
    y += LIST_HEAD_H;
    if (!collapsed(group.key)) {
      for (const item of group.items) {
        const height = hasDescription(item) ? LIST_ROW_DESC_H : LIST_ROW_H;
        lines.push({ kind: 'row', section: s, item, top: y, height });
        y += height;
      }
      lines.push({ kind: 'add', section: s, top: y, height: LIST_ADD_H });
      y += LIST_ADD_H;
    }
    sections.push({ group, top, height: y - top, from, to: lines.length });
    y += LIST_GAP;
  });
  return { sections, lines, height: Math.max(0, y - LIST_GAP) };
}

/** The lines that reach into [top, bottom): their first index and one past the last. */
export function linesIn(lines: readonly { top: number; height: number }[], top: number, bottom: number): [number, number] {
  let lo = 0;
  let hi = lines.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (lines[mid].top + lines[mid].height <= top) lo = mid + 1;
    else hi = mid;
  }
  let end = lo;
  while (end < lines.length && lines[end].top < bottom) end++;
  return [lo, end];
}
