// Whether anyone can be looking at the page: the window shown and focused,
// shown behind another window, or hidden (minimised, on another desktop).
// Decorative motion stops when nobody looks, so an idle program costs no CPU.
import { signal } from '@preact/signals';

export type Attention = 'focused' | 'shown' | 'hidden';

function read(): Attention {
  if (typeof document === 'undefined') return 'focused';
  if (document.visibilityState === 'hidden') return 'hidden';
  return typeof document.hasFocus === 'function' && !document.hasFocus() ? 'shown' : 'focused';
}

export const attention = signal<Attention>(read());

let installed = false;

/** Follows the window's visibility and focus; once per page. */
export function watchAttention(): void {
  if (installed || typeof window === 'undefined') return;
  installed = true;
  const update = () => (attention.value = read());
  document.addEventListener('visibilitychange', update);
  window.addEventListener('focus', update);
  window.addEventListener('blur', update);
  update();
}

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
