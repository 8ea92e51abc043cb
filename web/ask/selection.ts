// The selection bar over the transcript: when it shows, where, and what
// "Add to follow-up" makes of the composer's text.

export interface SelectionBarState {
  /** Centre of the selection, from the transcript's left edge. */
  x: number;
  /** Top of the selection, from the transcript's top edge (its scrolled content). */
  y: number;
  text: string;
}

export const MIN_SELECTION = 3;

/** The composer text with the selection quoted: alone, or after what is already there. */
export function quoteInto(composer: string, selection: string): string {
  return composer === '' ? `> ${selection}\n\n` : `${composer}\n\n> ${selection}`;
}

/** The bar for the window's selection over `transcript`, or null when none should show. */
export function selectionBarFor(selection: Selection | null, transcript: HTMLElement): SelectionBarState | null {
  if (!selection || selection.rangeCount === 0) return null;
  const text = selection.toString().trim();
  if (text.length < MIN_SELECTION) return null;
  const range = selection.getRangeAt(0);
  if (!transcript.contains(range.startContainer)) return null;
  const r = range.getBoundingClientRect();
  const t = transcript.getBoundingClientRect();
  return {
    x: r.left + r.width / 2 - t.left + transcript.scrollLeft,
    y: r.top - t.top + transcript.scrollTop,
    text,
  };
}
