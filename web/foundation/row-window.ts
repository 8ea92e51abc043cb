// Which rows of a long list of rows of one fixed height are drawn: those in
// the view plus some to spare on each side. The rest stand in as spacers, so
// a list of thousands costs the browser a screenful.

/** Visible positions `start` to `end − 1`. */
export interface RowWindow {
  start: number;
  end: number;
}

/**
 * The rows to draw for a view from `viewTop` to `viewBottom` (pixels from the
 * top of the first row): those in it plus `overscan`, within 0 to `count`.
 * `current` is kept while the view stays half an overscan clear of its edges,
 * so scrolling renders once every few rows, not on every pixel.
 */
export function rowWindow(
  count: number,
  viewTop: number,
  viewBottom: number,
  current: RowWindow | null,
  rowHeight: number,
  overscan: number,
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
