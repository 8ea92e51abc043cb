// The part of a scrolled element that is in view, for views that draw only
// what lies there: its scroll offset, height and width, measured when it
// mounts and then at most once per frame as it scrolls or changes size.

import type { RefObject } from 'preact';
import { useLayoutEffect, useState } from 'preact/hooks';
import { perFrame } from './per-frame';

export interface ScrollWindow {
  top: number;
  height: number;
  /** Inner width, padding included; 0 before the element has a size. */
  width: number;
}

/**
 * `assumed` is the height taken before the element has a size of its own.
 * `deps` name what mounts the element anew (a collapsed pane opening again).
 */
export function useScrollWindow(ref: RefObject<HTMLElement>, assumed: number, deps: readonly unknown[] = []): ScrollWindow {
  const [view, setView] = useState<ScrollWindow>({ top: 0, height: assumed, width: 0 });
  useLayoutEffect(() => {
    const el = ref.current;
    if (!el) return;
    const measure = () =>
      setView((v) => {
        const next = { top: el.scrollTop, height: el.clientHeight || assumed, width: el.clientWidth };
        return v.top === next.top && v.height === next.height && v.width === next.width ? v : next;
      });
    const frame = perFrame(measure);
    const later = () => frame.schedule();
    measure();
    el.addEventListener('scroll', later, { passive: true });
    const resize = typeof ResizeObserver === 'undefined' ? null : new ResizeObserver(later);
    resize?.observe(el);
    return () => {
      el.removeEventListener('scroll', later);
      resize?.disconnect();
      frame.cancel();
    };
  }, deps);
  return view;
}
