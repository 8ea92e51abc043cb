// Views that draw only what is in their scrolled window measure that window
// when it scrolls or changes size, at most once a frame.
import { perFrame } from './per-frame';

/** Runs MEASURE now, then once a frame while EL scrolls or is resized; answers the stop. */
export function watchScrollBox(el: HTMLElement, measure: () => void): () => void {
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
}
