// Which cards of the Apps grid are drawn. Cards have one fixed height, so the
// grid's rows follow from its width and the scroll offset alone: the rows in
// the view plus a few to spare are drawn, the rest stand in as padding, and a
// search or a sort over thousands of apps costs the browser a screenful.
import { rowWindow, type RowWindow } from '../foundation/row-window';

/** A card's height in pixels; its contents are clamped to fit. */
export const CARD_HEIGHT = 320;
export const CARD_GAP = 14;
export const CARD_MIN_WIDTH = 300;
/** Rows drawn beyond each edge of the view. */
export const OVERSCAN_ROWS = 2;

const STRIDE = CARD_HEIGHT + CARD_GAP;

/** As many columns of at least `CARD_MIN_WIDTH` as fit in `width`, and at least one. */
export function gridColumns(width: number): number {
  return Math.max(1, Math.floor((width + CARD_GAP) / (CARD_MIN_WIDTH + CARD_GAP)));
}

export interface GridWindow {
  columns: number;
  /** The drawn rows. */
  rows: RowWindow;
}

/** The cards drawn: positions `first` to `last − 1`, and the padding standing in for the rows above and below. */
export interface GridSlice {
  first: number;
  last: number;
  padTop: number;
  padBottom: number;
}

/**
 * The grid's window for `count` cards in `columns` columns and a view from
 * `viewTop` to `viewBottom` (pixels from the grid's top edge). `current` is
 * answered as it is while it still covers the view, so a caller can tell "no
 * change" by identity.
 */
export function gridWindow(count: number, columns: number, viewTop: number, viewBottom: number, current: GridWindow | null): GridWindow {
  const rowCount = Math.ceil(count / columns);
  const same = current !== null && current.columns === columns;
  const rows = rowWindow(rowCount, viewTop, viewBottom, same ? current.rows : null, STRIDE, OVERSCAN_ROWS);
  return same && rows === current.rows ? current : { columns, rows };
}

export function gridSlice(count: number, win: GridWindow): GridSlice {
  const rowCount = Math.ceil(count / win.columns);
  const start = Math.min(win.rows.start, rowCount);
  const end = Math.min(Math.max(win.rows.end, start), rowCount);
  return {
    first: Math.min(count, start * win.columns),
    last: Math.min(count, end * win.columns),
    padTop: start * STRIDE,
    padBottom: (rowCount - end) * STRIDE,
  };
}
