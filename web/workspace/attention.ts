// Whether anyone can be looking at the page: the window shown and focused,
// shown behind another window (or focused but untouched for a minute), or
// hidden (minimised, on another desktop). Decorative motion stops when nobody
// looks, so an idle program costs no CPU; any input brings it back at once.
import { signal } from '@preact/signals';
import { registerModuleReset } from '../foundation/module-reset';

export type Attention = 'focused' | 'shown' | 'hidden';

/** A focused window nobody has touched for this long counts as only shown. */
export const UNTOUCHED_MS = 60_000;

const INPUT_EVENTS = ['pointermove', 'pointerdown', 'keydown', 'wheel', 'touchstart'] as const;

let lastInput = 0;
let restTimer: ReturnType<typeof setTimeout> | null = null;

function read(): Attention {
  if (typeof document === 'undefined') return 'focused';
  if (document.visibilityState === 'hidden') return 'hidden';
  if (typeof document.hasFocus === 'function' && !document.hasFocus()) return 'shown';
  return performance.now() - lastInput >= UNTOUCHED_MS ? 'shown' : 'focused';
}

export const attention = signal<Attention>('focused');

let unwatch: (() => void) | null = null;

/** Follows the window's visibility, focus and input; once per page. */
export function watchAttention(): void {
  if (unwatch || typeof window === 'undefined') return;
  lastInput = performance.now();
  const update = () => {
    attention.value = read();
    // Looks again when the minute without input would end.
    if (restTimer !== null) clearTimeout(restTimer);
    restTimer = null;
    if (attention.peek() === 'focused') restTimer = setTimeout(update, Math.max(0, lastInput + UNTOUCHED_MS - performance.now()));
  };
  const touched = () => {
    lastInput = performance.now();
    if (attention.peek() !== 'focused') update();
  };
  document.addEventListener('visibilitychange', update);
  window.addEventListener('focus', update);
  window.addEventListener('blur', update);
  for (const type of INPUT_EVENTS) window.addEventListener(type, touched, { capture: true, passive: true });
  unwatch = () => {
    document.removeEventListener('visibilitychange', update);
    window.removeEventListener('focus', update);
    window.removeEventListener('blur', update);
    for (const type of INPUT_EVENTS) window.removeEventListener(type, touched, { capture: true });
  };
  update();
}

registerModuleReset(() => {
  if (restTimer !== null) clearTimeout(restTimer);
  restTimer = null;
  unwatch?.();
  unwatch = null;
  attention.value = 'focused';
});

/** A media query's answer, kept current; false where there is none. */
export function reducedMotion(): { readonly matches: boolean; onChange(cb: () => void): () => void } {
  const q = typeof matchMedia === 'function' ? matchMedia('(prefers-reduced-motion: reduce)') : null;
  return {
    get matches() {
      return !!q?.matches;
    },
    onChange(cb) {
      if (!q || typeof q.addEventListener !== 'function') return () => {};
      q.addEventListener('change', cb);
      return () => q.removeEventListener('change', cb);
    },
  };
}
