// The page-wide one-line notice. A newer toast replaces the one showing and
// gets its own full time; the workspace shell draws `toastText`.

import { signal } from '@preact/signals';
import { registerModuleReset } from './module-reset';

export const TOAST_MS = 2400;

/** Text of the toast showing, empty when none. */
export const toastText = signal<string>('');

let clearTimer: ReturnType<typeof setTimeout> | null = null;

/** Shows a text in the global toast for 2.4 seconds; never fails. */
export function toast(text: string): void {
  toastText.value = String(text ?? '');
  if (clearTimer !== null) clearTimeout(clearTimer);
  clearTimer = setTimeout(() => {
    clearTimer = null;
    toastText.value = '';
  }, TOAST_MS);
}

registerModuleReset(() => {
  if (clearTimer !== null) clearTimeout(clearTimer);
  clearTimer = null;
  toastText.value = '';
});
