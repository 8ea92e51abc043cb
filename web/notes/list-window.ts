// Which body rows of the list grid are drawn. Rows have one fixed height, so
// the rows in the view follow from the scroll offset alone; the rest stand in
// as two spacers, and a list of thousands costs the browser a screenful.

import { drawnRuns, rowWindow as windowOfRows, type RowWindow } from '../foundation/row-window';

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

export { drawnRuns };
