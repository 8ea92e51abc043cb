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
  return settle(count, clamp(Math.floor(viewTop / rowHeight)), clamp(Math.ceil(viewBottom / rowHeight)), current, overscan);
}

/**
 * `rowWindow` over rows of a few fixed heights (a list's group headings
 * among its rows): `tops` holds each row's top and, last, the list's height.
 */
export function rowWindowOfTops(tops: readonly number[], viewTop: number, viewBottom: number, current: RowWindow | null, overscan: number): RowWindow {
  const count = Math.max(0, tops.length - 1);
  // The row whose span holds viewTop, and the first row starting at or below viewBottom.
  const first = Math.max(0, Math.min(count, firstTop(tops, (t) => t > viewTop) - 1));
  const last = Math.min(count, firstTop(tops, (t) => t >= viewBottom));
  return settle(count, first, last, current, overscan);
}

/** The first index of the ascending `tops` that `past` holds for; their length when none. */
function firstTop(tops: readonly number[], past: (top: number) => boolean): number {
  let lo = 0;
  let hi = tops.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (past(tops[mid])) hi = mid;
    else lo = mid + 1;
  }
  return lo;
}

function settle(count: number, first: number, lastRaw: number, current: RowWindow | null, overscan: number): RowWindow {
  const clamp = (n: number) => Math.max(0, Math.min(count, n));
  const last = Math.max(first, lastRaw);
  if (current && current.end <= count && current.start <= current.end) {
    const margin = Math.floor(overscan / 2);
    const topClear = current.start === 0 || first >= current.start + margin;
    const bottomClear = current.end === count || last <= current.end - margin;
    if (first >= current.start && last <= current.end && topClear && bottomClear) return current;
  }
  return { start: clamp(first - overscan), end: clamp(last + overscan) };
}

/**
 * The runs of rows to draw, in order: the window, and the pinned row (the one
 * holding focus or text not yet committed) wherever it is, so it never leaves
 * the page while the user scrolls.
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
