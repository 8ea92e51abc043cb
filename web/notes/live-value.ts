// Fields whose value the user changes live (code, its language, a toggle's
// body, table cells) are set from the block only while they do not have the
// focus: a redraw with an older value never resets what is being typed.
import { useLayoutEffect, type MutableRef } from 'preact/hooks';

export function useLiveValue(ref: MutableRef<HTMLInputElement | HTMLTextAreaElement | null>, value: string): void {
  useLayoutEffect(() => {
    const el = ref.current;
    if (el && el !== el.ownerDocument.activeElement && el.value !== value) el.value = value;
  }, [value]);
}

export function useLiveText(ref: MutableRef<HTMLElement | null>, text: string): void {
  useLayoutEffect(() => {
    const el = ref.current;
    if (el && el !== el.ownerDocument.activeElement && el.textContent !== text) el.textContent = text;
  }, [text]);
}

/**
 * A text area as high as its lines, from the text alone: reading the drawn
 * height instead would lay the whole note out once per text area on mount.
 */
export function lineCount(text: string): number {
  let n = 1;
  for (let i = text.indexOf('\n'); i >= 0; i = text.indexOf('\n', i + 1)) n++;
  return n;
}
