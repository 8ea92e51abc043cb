// A windowed list for Preact over @tanstack/virtual-core: only the rows near
// the scrolled-to place are drawn, each measured once it is on screen, so a
// transcript of many thousand lines opens and scrolls like a short one.
//
//   const list = useVirtualList({ count, estimateSize: () => 48, getItemKey });
//   <div ref={list.scrollRef} style="overflow:auto">
//     <div style={{ height: list.totalSize, position: 'relative' }}>
//       <div style={{ transform: `translateY(${list.offset}px)` }}>
//         {list.items.map((it) => <Row key={it.key} data-index={it.index} ref={list.measure} />)}

import { Virtualizer, elementScroll, observeElementOffset, observeElementRect, type VirtualItem } from '@tanstack/virtual-core';
import { useLayoutEffect, useReducer, useRef, useState } from 'preact/hooks';

export interface VirtualListOptions {
  count: number;
  estimateSize: (index: number) => number;
  getItemKey: (index: number) => number;
  overscan?: number;
}

export interface VirtualList {
  scrollRef: { current: HTMLDivElement | null };
  items: VirtualItem[];
  totalSize: number;
  /** Top of the first drawn row. */
  offset: number;
  /** The ref of every drawn row (it carries `data-index`). */
  measure: (el: Element | null) => void;
  /** Scrolls row INDEX into the middle of the scrolling area; rows not drawn yet are reached too. */
  scrollToIndex: (index: number, smooth: boolean) => void;
}

export function useVirtualList({ count, estimateSize, getItemKey, overscan = 8 }: VirtualListOptions): VirtualList {
  const [, rerender] = useReducer((n: number) => n + 1, 0);
  const scrollRef = useRef<HTMLDivElement | null>(null);
  const options = {
    count,
    estimateSize,
    getItemKey,
    overscan,
    getScrollElement: () => scrollRef.current,
    scrollToFn: elementScroll,
    observeElementRect,
    observeElementOffset,
    onChange: () => rerender(0),
  };
  const [v] = useState(() => new Virtualizer<HTMLDivElement, Element>(options));
  v.setOptions(options);

  useLayoutEffect(() => v._didMount(), [v]);
  useLayoutEffect(() => {
    v._willUpdate();
  });

  const items = v.getVirtualItems();
  return {
    scrollRef,
    items,
    totalSize: v.getTotalSize(),
    offset: items.length ? items[0].start : 0,
    measure: v.measureElement,
    scrollToIndex: (index, smooth) =>
      v.scrollToIndex(index, {
        align: 'center',
        behavior: smooth ? 'smooth' : 'auto',
        // Rows drawn while the list moved may keep their estimated size in the
        // list's reckoning; once it lands, the row is centred by where it is drawn.
        onSettled: (reached) => {
          const scroller = scrollRef.current;
          const row = reached ? scroller?.querySelector(`[data-index="${index}"]`) : null;
          if (!scroller || !row) return;
          const r = row.getBoundingClientRect();
          const box = scroller.getBoundingClientRect();
          const off = r.top + r.height / 2 - (box.top + scroller.clientTop + scroller.clientHeight / 2);
          if (Math.abs(off) >= 1) scroller.scrollTop += off;
        },
      }),
  };
}
