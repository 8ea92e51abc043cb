// A long list in the page's flow that draws only the rows near the view: rows
// of known heights (a few kinds, such as group headings among rows), the rest
// standing in as spacers of their height, so thousands cost a screenful. The
// row holding focus stays drawn while it is scrolled away, so the keyboard
// never loses its place. Rows whose height is known only once drawn (text
// that wraps) take their tops from `useMeasuredTops`, which the list tells
// the drawn rows' heights.

import type { VNode } from 'preact';
import { useCallback, useLayoutEffect, useMemo, useRef, useState } from 'preact/hooks';
import { RowHeights } from './row-heights';
import { drawnRuns, rowWindowOfTops, type RowWindow } from './row-window';

export interface WindowedRowsApi {
  /** Scrolls the nearest scroller so that row `index` is at its top; rows not drawn yet too. */
  scrollToRow(index: number, smooth: boolean): void;
}

export interface WindowedRowsProps {
  /** Each row's top in pixels and, last, the list's height (`rowTops`). */
  tops: readonly number[];
  /** Row `index`, keyed; it carries `data-row={index}` so focus can be followed. */
  row: (index: number) => VNode;
  overscan?: number;
  class?: string;
  api?: { current: WindowedRowsApi | null };
  /** Further attributes of the list element (`data-*`, `aria-*`). */
  attrs?: Record<`data-${string}` | `aria-${string}`, string | number>;
  /**
   * Told the border-box height of drawn rows as they are drawn and whenever
   * they change size (`useMeasuredTops`); rows then have no vertical margins.
   */
  onRowSizes?: (sizes: ReadonlyArray<readonly [index: number, height: number]>) => void;
}

/** The tops of rows of the given heights, and the whole height last. */
export function rowTops(heights: Iterable<number>): number[] {
  const tops = [0];
  let at = 0;
  for (const h of heights) tops.push((at += h));
  return tops;
}

function scrollerOf(el: HTMLElement): HTMLElement | null {
  for (let p = el.parentElement; p; p = p.parentElement) {
    const y = getComputedStyle(p).overflowY;
    if ((y === 'auto' || y === 'scroll') && p.scrollHeight > p.clientHeight) return p;
  }
  return (document.scrollingElement as HTMLElement | null) ?? null;
}

/**
 * Tops for `WindowedRows` over `count` rows whose heights are found by drawing
 * them: hand both to the list. Heights are kept by row index, so rows may be
 * added at the end but not moved; a row not drawn yet stands in at the mean
 * height drawn so far, or `guess` before any. A correction is drawn in a task
 * of its own, outside the browser's round of size reports.
 */
export function useMeasuredTops(count: number, guess: number): { tops: number[]; onRowSizes: NonNullable<WindowedRowsProps['onRowSizes']> } {
  const heights = useMemo(() => new RowHeights(guess), [guess]);
  const [version, setVersion] = useState(0);
  const later = useRef<MessageChannel | null>(null);
  useLayoutEffect(
    () => () => {
      later.current?.port1.close();
      later.current = null;
    },
    [],
  );
  const onRowSizes = useCallback(
    (sizes: ReadonlyArray<readonly [number, number]>) => {
      let changed = false;
      for (const [index, height] of sizes) changed = heights.set(index, height) || changed;
      if (!changed) return;
      if (!later.current) {
        const channel = new MessageChannel();
        channel.port1.onmessage = () => setVersion((v) => v + 1);
        later.current = channel;
      }
      later.current.port2.postMessage(0);
    },
    [heights],
  );
  const tops = useMemo(() => heights.tops(count), [heights, count, version]);
  return { tops, onRowSizes };
}

/**
 * Calls `measure` whenever any scroller on the page scrolls or the window
 * resizes, for as long as the component is mounted. The first `measure` is kept.
 */
export function useViewMoves(measure: () => void): void {
  useLayoutEffect(() => {
    // Scroll events do not bubble; caught on the way down, they come from any scroller.
    const opts = { capture: true, passive: true } as const;
    document.addEventListener('scroll', measure, opts);
    window.addEventListener('resize', measure);
    return () => {
      document.removeEventListener('scroll', measure, opts);
      window.removeEventListener('resize', measure);
    };
  }, []);
}

function Spacer({ height }: { height: number }) {
  return <div class="row-window-gap" aria-hidden="true" style={{ height: `${height}px` }} />;
}

/** Reports the heights of the list's drawn rows (`[data-row]` children) as they are drawn and as they change. */
function useRowSizes(list: { current: HTMLElement | null }, onRowSizes: WindowedRowsProps['onRowSizes']): void {
  const report = useRef(onRowSizes);
  report.current = onRowSizes;
  const watch = useRef<{ observer: ResizeObserver; rows: Map<Element, number> } | null>(null);
  const wanted = !!onRowSizes && typeof ResizeObserver !== 'undefined';
  useLayoutEffect(() => {
    if (!wanted) return;
    const observer = new ResizeObserver((entries) => {
      const sizes: Array<[number, number]> = [];
      for (const e of entries) {
        const index = watch.current?.rows.get(e.target);
        if (index === undefined || !e.target.isConnected) continue;
        sizes.push([index, e.borderBoxSize?.[0]?.blockSize ?? e.target.getBoundingClientRect().height]);
      }
      if (sizes.length) report.current?.(sizes);
    });
    watch.current = { observer, rows: new Map() };
    return () => {
      observer.disconnect();
      watch.current = null;
    };
  }, [wanted]);
  // After every drawing: rows gone are let go, new ones (or ones now standing for another index) watched.
  useLayoutEffect(() => {
    const w = watch.current;
    const el = list.current;
    if (!w || !el) return;
    for (const [node] of w.rows) {
      if (node.parentElement !== el) {
        w.observer.unobserve(node);
        w.rows.delete(node);
      }
    }
    for (const node of el.children) {
      const index = Number(node.getAttribute('data-row') ?? NaN);
      if (!Number.isInteger(index) || w.rows.get(node) === index) continue;
      if (w.rows.has(node)) w.observer.unobserve(node);
      w.rows.set(node, index);
      w.observer.observe(node);
    }
  });
}

export function WindowedRows({ tops, row, overscan = 10, class: cls, api, attrs, onRowSizes }: WindowedRowsProps) {
  const list = useRef<HTMLDivElement>(null);
  const topsRef = useRef(tops);
  topsRef.current = tops;
  const [win, setWin] = useState<RowWindow>(() => rowWindowOfTops(tops, 0, typeof window === 'undefined' ? 900 : window.innerHeight, null, overscan));
  const winRef = useRef(win);
  const [focused, setFocused] = useState<number | null>(null);

  // The rows crossing the window's height from the list's top edge; scrollers
  // in between only clip further, which the overscan covers.
  const measure = () => {
    const el = list.current;
    if (!el) return;
    const top = el.getBoundingClientRect().top;
    const next = rowWindowOfTops(topsRef.current, -top, window.innerHeight - top, winRef.current, overscan);
    if (next === winRef.current) return;
    winRef.current = next;
    setWin(next);
  };

  if (api) {
    api.current = {
      scrollToRow(index, smooth) {
        const el = list.current;
        const at = topsRef.current[Math.max(0, Math.min(index, topsRef.current.length - 1))];
        const scroller = el && scrollerOf(el);
        if (!el || !scroller || at === undefined) return;
        const viewTop = scroller === document.scrollingElement ? 0 : scroller.getBoundingClientRect().top;
        scroller.scrollBy({ top: el.getBoundingClientRect().top + at - viewTop, behavior: smooth ? 'smooth' : 'auto' });
      },
    };
  }

  useLayoutEffect(measure);

  useViewMoves(measure);

  useRowSizes(list, onRowSizes);

  const count = tops.length - 1;
  const out: VNode[] = [];
  let at = 0;
  for (const run of drawnRuns(win, focused, count)) {
    if (run.start > at) out.push(<Spacer key={`gap-${out.length}`} height={tops[run.start] - tops[at]} />);
    for (let i = run.start; i < run.end; i++) out.push(row(i));
    at = run.end;
  }
  if (count > at) out.push(<Spacer key="gap-end" height={tops[count] - tops[at]} />);

  const follow = (e: FocusEvent) => {
    const hit = (e.target as HTMLElement | null)?.closest?.('[data-row]');
    const index = hit && list.current?.contains(hit) ? Number(hit.getAttribute('data-row')) : NaN;
    setFocused(e.type === 'focusin' && Number.isInteger(index) ? index : null);
  };

  return (
    <div {...attrs} ref={list} class={cls} onFocusIn={follow} onFocusOut={follow}>
      {out}
    </div>
  );
}
