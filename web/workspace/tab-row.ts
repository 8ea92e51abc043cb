// A row of tabs that scrolls sideways when its tabs do not fit (the tabs keep
// their readable width): the active tab is always scrolled into view, when it
// changes and when the row narrows, and a vertical wheel scrolls the row.
import { useEffect, useLayoutEffect, type MutableRef } from 'preact/hooks';

/** Scrolls the row the least that shows the whole item (the row is the item's offset parent). */
export function revealInRow(row: HTMLElement, item: HTMLElement): void {
  const start = item.offsetLeft;
  const end = start + item.offsetWidth;
  if (start < row.scrollLeft) row.scrollLeft = start;
  else if (end > row.scrollLeft + row.clientWidth) row.scrollLeft = Math.min(start, end - row.clientWidth);
}

/**
 * Keeps the item matching ACTIVE (a selector inside the row) in view. KEY
 * names the active tab and how many there are, so a change reveals it again.
 */
export function useTabRow(ref: MutableRef<HTMLElement | null>, active: string, key: unknown): void {
  useLayoutEffect(() => {
    const row = ref.current;
    const item = row?.querySelector<HTMLElement>(active);
    if (row && item) revealInRow(row, item);
  }, [key]);
  useEffect(() => {
    const row = ref.current;
    if (!row) return;
    const reveal = () => {
      const item = row.querySelector<HTMLElement>(active);
      if (item) revealInRow(row, item);
    };
    const onWheel = (e: WheelEvent) => {
      if (Math.abs(e.deltaY) <= Math.abs(e.deltaX) || row.scrollWidth <= row.clientWidth) return;
      e.preventDefault();
      row.scrollLeft += e.deltaY;
    };
    row.addEventListener('wheel', onWheel, { passive: false });
    const resize = typeof ResizeObserver === 'undefined' ? null : new ResizeObserver(reveal);
    resize?.observe(row);
    return () => {
      row.removeEventListener('wheel', onWheel);
      resize?.disconnect();
    };
  }, []);
}
