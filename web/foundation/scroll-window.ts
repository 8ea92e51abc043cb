// The part of a scrolled element that is in view, for views that draw only
// what lies there: its scroll offset and height, measured when it mounts and
// then at most once per frame as it scrolls or changes size.

import type { RefObject } from 'preact';
import { useLayoutEffect, useState } from 'preact/hooks';
import { perFrame } from './per-frame';

export interface ScrollWindow {
  top: number;
  height: number;
}

/**
 * `assumed` is the height taken before the element has a size of its own.
 * `deps` name what mounts the element anew (a collapsed pane opening again).
 */
export function useScrollWindow(ref: RefObject<HTMLElement>, assumed: number, deps: readonly unknown[] = []): ScrollWindow {
  const [view, setView] = useState<ScrollWindow>({ top: 0, height: assumed });
  useLayoutEffect(() => {
    const el = ref.current;
    if (!el) return;
    const measure = () =>
      setView((v) => (v.top === el.scrollTop && v.height === (el.clientHeight || assumed) ? v : { top: el.scrollTop, height: el.clientHeight || assumed }));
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
