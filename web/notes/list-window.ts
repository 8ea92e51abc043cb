// Which body rows of the list grid are drawn. Rows have one fixed height, so
// the rows in the view follow from the scroll offset alone; the rest stand in
// as two spacers, and a list of thousands costs the browser a screenful.

import { rowWindow as windowOfRows, type RowWindow } from '../foundation/row-window';

/** A body row's height in pixels: `.ls3-row` in 07-lists.css. */
export const ROW_HEIGHT = 33;
/** Rows drawn beyond each edge of the view. */
export const OVERSCAN = 10;

export type { RowWindow };

/** The list grid's window: `rowWindow` of the foundation with the grid's row height and overscan. */
export function rowWindow(
  count: number,
  viewTop: number,
  viewBottom: number,
  current: RowWindow | null,
  rowHeight = ROW_HEIGHT,
  overscan = OVERSCAN,
): RowWindow {
  return windowOfRows(count, viewTop, viewBottom, current, rowHeight, overscan);
}

/**
 * The runs of rows to draw, in order: the window, and the pinned row (the
 * active cell's) wherever it is, so a focused field with text not yet
 * committed never leaves the page while the user scrolls.
 */
export function drawnRuns(win: RowWindow, pinned: number | null, count: number): RowWindow[] {
  const runs: RowWindow[] = [];
  const start = Math.min(win.start, count);
  const end = Math.min(win.end, count);
  if (pinned !== null && pinned >= 0 && pinned < count && (pinned < start || pinned >= end)) {
    const own = { start: pinned, end: pinned + 1 };
    if (end > start) runs.push(...(pinned < start ? [own, { start, end }] : [{ start, end }, own]));
    else runs.push(own);
  } else if (end > start) runs.push({ start, end });
  return runs;
}
