// Which body rows of the list grid are drawn. Rows have one fixed height, so
// the rows in the view follow from the scroll offset alone; the rest stand in
// as two spacers, and a list of thousands costs the browser a screenful.

/** A body row's height in pixels: `.ls3-row` in 07-lists.css. */
export const ROW_HEIGHT = 33;
/** Rows drawn beyond each edge of the view. */
export const OVERSCAN = 10;

/** Visible positions `start` to `end − 1`. */
export interface RowWindow {
  start: number;
  end: number;
}

/**
 * The rows to draw for a view from `viewTop` to `viewBottom` (pixels from the
 * top of the first row): those in it plus the overscan, within 0 to `count`.
 * `current` is kept while the view stays half an overscan clear of its edges,
 * so scrolling renders once every few rows, not on every pixel.
 */
export function rowWindow(
  count: number,
  viewTop: number,
  viewBottom: number,
  current: RowWindow | null,
  rowHeight = ROW_HEIGHT,
  overscan = OVERSCAN,
): RowWindow {
  const clamp = (n: number) => Math.max(0, Math.min(count, n));
  const first = clamp(Math.floor(viewTop / rowHeight));
  const last = Math.max(first, clamp(Math.ceil(viewBottom / rowHeight)));
  if (current && current.end <= count && current.start <= current.end) {
    const margin = Math.floor(overscan / 2);
    const topClear = current.start === 0 || first >= current.start + margin;
    const bottomClear = current.end === count || last <= current.end - margin;
    if (first >= current.start && last <= current.end && topClear && bottomClear) return current;
  }
  return { start: clamp(first - overscan), end: clamp(last + overscan) };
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
