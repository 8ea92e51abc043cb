// Whether anyone can be looking at the page: the window shown and focused,
// shown behind another window (or focused but untouched for a minute), or
// hidden (minimised, on another desktop). Decorative motion stops when nobody
// looks, so an idle program costs no CPU; any input brings it back at once.
// While the user types into a field the decorations hold too: without a
// compositor every frame of theirs repaints the text being typed over.
import { signal } from '@preact/signals';
import { registerModuleReset } from '../foundation/module-reset';

export type Attention = 'focused' | 'shown' | 'hidden';

/** A focused window nobody has touched for this long counts as only shown. */
export const UNTOUCHED_MS = 60_000;

/** Keys typed into a field keep the window only shown until this long after the last one. */
export const TYPING_HOLD_MS = 1200;

const INPUT_EVENTS = ['pointermove', 'pointerdown', 'keydown', 'wheel', 'touchstart'] as const;

let lastInput = 0;
let lastTyped = -Infinity;
let restTimer: ReturnType<typeof setTimeout> | null = null;

function read(): Attention {
  if (typeof document === 'undefined') return 'focused';
  if (document.visibilityState === 'hidden') return 'hidden';
  if (typeof document.hasFocus === 'function' && !document.hasFocus()) return 'shown';
  const now = performance.now();
  return now - lastInput >= UNTOUCHED_MS || now - lastTyped < TYPING_HOLD_MS ? 'shown' : 'focused';
}

const TEXT_INPUTS = new Set(['text', 'search', 'email', 'url', 'tel', 'password', 'number']);

/** A field that takes typed text: a text input, a text area or editable content. */
export function isTextField(t: EventTarget | null): boolean {
  if (!t || !(t as Node).nodeType) return false;
  const el = t as HTMLElement;
  if (el.isContentEditable || el.tagName === 'TEXTAREA') return true;
  return el.tagName === 'INPUT' && TEXT_INPUTS.has((el as HTMLInputElement).type);
}

/** A key that lands in a text field. */
function intoField(e: Event): boolean {
  if (e.type !== 'keydown') return false;
  const k = e as KeyboardEvent;
  if (k.ctrlKey || k.metaKey || k.altKey) return false;
  return isTextField(e.target);
}

export const attention = signal<Attention>('focused');

/**
 * Whether the page draws without a compositor (the shell marks it before the
 * first paint). There every changed frame of a decoration is a repaint and a
 * copy in both processes, so decorations hold still while a text field has
 * the focus.
 */
export function drawsWithoutCompositor(): boolean {
  return typeof document !== 'undefined' && document.documentElement.classList.contains('plx-no-compositing');
}

/** Whether a text field has the focus: the user reads or types where its caret is. */
export const inTextField = signal(false);

let unwatch: (() => void) | null = null;

/** Follows the window's visibility, focus and input; once per page. */
export function watchAttention(): void {
  if (unwatch || typeof window === 'undefined') return;
  lastInput = performance.now();
  const update = () => {
    attention.value = read();
    // Looks again when the minute without input, or the hold after typing, would end.
    if (restTimer !== null) clearTimeout(restTimer);
    restTimer = null;
    const now = performance.now();
    if (attention.peek() === 'focused') restTimer = setTimeout(update, Math.max(0, lastInput + UNTOUCHED_MS - now));
    else if (lastTyped + TYPING_HOLD_MS > now) restTimer = setTimeout(update, lastTyped + TYPING_HOLD_MS - now);
  };
  const touched = (e: Event) => {
    lastInput = performance.now();
    if (intoField(e)) {
      // One timer per pause, not per key: the hold is looked at again when it ends.
      const holding = attention.peek() === 'shown' && restTimer !== null && lastTyped + TYPING_HOLD_MS > lastInput;
      lastTyped = lastInput;
      if (!holding) update();
      return;
    }
    if (attention.peek() !== 'focused') update();
  };
  // A focusout names where the focus goes, so moving from one field to the
  // next stays in a field throughout.
  const focusIn = (e: FocusEvent) => (inTextField.value = isTextField(e.target));
  const focusOut = (e: FocusEvent) => (inTextField.value = isTextField(e.relatedTarget));
  inTextField.value = isTextField(document.activeElement);
  document.addEventListener('focusin', focusIn);
  document.addEventListener('focusout', focusOut);
  document.addEventListener('visibilitychange', update);
  window.addEventListener('focus', update);
  window.addEventListener('blur', update);
  for (const type of INPUT_EVENTS) window.addEventListener(type, touched, { capture: true, passive: true });
  unwatch = () => {
    document.removeEventListener('focusin', focusIn);
    document.removeEventListener('focusout', focusOut);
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
  lastTyped = -Infinity;
  unwatch?.();
  unwatch = null;
  attention.value = 'focused';
  inTextField.value = false;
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
