// The widths of Ask's two side panes. A stored width is taken as it stands
// whenever it is a finite number; only dragging keeps a width in its range.

import { lsGet, lsSet } from '../foundation/local-storage';

export interface PaneRange {
  key: string;
  min: number;
  max: number;
  initial: number;
}

export const CONTEXT_PANE: PaneRange = { key: 'lyrvan.desk.ask.leftW', min: 200, max: 420, initial: 268 };
export const DOCUMENT_PANE: PaneRange = { key: 'lyrvan.desk.ask.canvasW', min: 320, max: 720, initial: 460 };

/** The width a stored text gives: the number it holds when finite, else the pane's default. */
export function parseStoredWidth(text: string | null, pane: PaneRange): number {
  if (text === null || text.trim() === '') return pane.initial;
  const n = Number(text);
  return Number.isFinite(n) ? n : pane.initial;
}

export function readPaneWidth(pane: PaneRange): number {
  return parseStoredWidth(lsGet(pane.key), pane);
}

export function storePaneWidth(pane: PaneRange, width: number): void {
  lsSet(pane.key, String(width));
}

/** The width while dragging: the start width moved by `delta`, kept within the pane's range. */
export function dragWidth(pane: PaneRange, startWidth: number, delta: number): number {
  return Math.round(Math.min(pane.max, Math.max(pane.min, startWidth + delta)));
}
