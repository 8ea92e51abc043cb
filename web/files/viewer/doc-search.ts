// In-document search over built page content: every match of a text is wrapped
// in a hit mark, numbered in document order. A match lies within one text node;
// text that formatting splits into several nodes is not matched across the split.

import type { SearchHit } from './viewer-types';

const SHOW_TEXT = 0x4; // NodeFilter.SHOW_TEXT, also for elements of another frame
const SKIPPED_PARENTS = new Set(['SCRIPT', 'STYLE', 'NOSCRIPT']);
const SNIPPET_REACH = 32;

export const HIT_SELECTOR = 'mark.viewer-hit';

/** Offsets of `needle` in `hay`, scanning on after each match (no overlaps). */
function occurrences(hay: string, needle: string): number[] {
  const out: number[] = [];
  for (let at = hay.indexOf(needle); at !== -1; at = hay.indexOf(needle, at + needle.length)) out.push(at);
  return out;
}

/**
 * Lower-casing can change a text's length (one "İ" becomes two code units);
 * then offsets in the lower-cased text are mapped back to the original.
 */
function lowered(text: string): { lower: string; toOriginal: ((i: number) => number) | null } {
  const lower = text.toLowerCase();
  if (lower.length === text.length) return { lower, toOriginal: null };
  const starts: number[] = [];
  let pos = 0;
  for (let i = 0; i < text.length; i++) {
    const cp = text.codePointAt(i)!;
    const ch = String.fromCodePoint(cp);
    const len = ch.toLowerCase().length;
    for (let k = 0; k < len; k++) starts[pos + k] = i;
    pos += len;
    if (ch.length === 2) i++;
  }
  return { lower, toOriginal: (j: number) => (j >= starts.length ? text.length : starts[j]) };
}

function snippetOf(text: string, start: number, end: number): string {
  const from = Math.max(0, start - SNIPPET_REACH);
  const to = Math.min(text.length, end + SNIPPET_REACH);
  const core = text.slice(from, to).replace(/\s+/g, ' ').trim();
  return (from > 0 ? '…' : '') + core + (to < text.length ? '…' : '');
}

/**
 * Marks every match of `text` (case-insensitive, trimmed) in `root` and answers
 * the hits in document order. Earlier marks are removed first; a blank text
 * only removes them. `pageOf` gives a text node's page, where pages exist.
 */
export function searchDocument(root: Element, text: string, pageOf?: (node: Text) => number | undefined): SearchHit[] {
  clearHits(root);
  const query = text.trim().toLowerCase();
  if (!query) return [];
  const doc = root.ownerDocument;

  const found: Array<{ node: Text; starts: number[]; ends: number[] }> = [];
  const walker = doc.createTreeWalker(root, SHOW_TEXT);
  for (let n = walker.nextNode() as Text | null; n; n = walker.nextNode() as Text | null) {
    const value = n.data;
    const parent = n.parentElement;
    if (!parent || SKIPPED_PARENTS.has(parent.nodeName.toUpperCase())) continue;
    const { lower, toOriginal } = lowered(value);
    if (!lower.includes(query) || !value.trim()) continue;
    const at = occurrences(lower, query);
    const starts = toOriginal ? at.map(toOriginal) : at;
    const ends = toOriginal ? at.map((i) => toOriginal(i + query.length)) : at.map((i) => i + query.length);
    found.push({ node: n, starts, ends });
  }

  const hits: SearchHit[] = [];
  let running = 0;
  for (const { node, starts, ends } of found) {
    const page = pageOf?.(node);
    const value = node.data;
    const first = running;
    running += starts.length;
    const marks: Array<HTMLElement | null> = new Array(starts.length).fill(null);
    // From the last match to the first, so earlier offsets stay valid.
    for (let k = starts.length - 1; k >= 0; k--) {
      try {
        const middle = node.splitText(starts[k]);
        middle.splitText(ends[k] - starts[k]);
        const mark = doc.createElement('mark');
        mark.className = 'viewer-hit';
        middle.parentNode!.replaceChild(mark, middle);
        mark.appendChild(middle);
        marks[k] = mark;
      } catch {
        // Skipped; the match keeps its number.
      }
    }
    for (let k = 0; k < starts.length; k++) {
      const mark = marks[k];
      if (!mark) continue;
      const id = `hit-${page ?? 0}-${first + k}`;
      mark.setAttribute('data-hit-id', id);
      mark.setAttribute('data-hit-index', String(hits.length));
      const hit: SearchHit = { id, index: hits.length, snippet: snippetOf(value, starts[k], ends[k]) };
      if (page !== undefined) hit.page = page;
      hits.push(hit);
    }
  }
  return hits;
}

/** Marks one hit active (and scrolls it to the centre), or none. */
export function highlightHit(root: Element, hitId?: string | null): void {
  for (const m of root.querySelectorAll(`${HIT_SELECTOR}.is-active`)) m.classList.remove('is-active');
  if (!hitId) return;
  const mark = root.querySelector(`${HIT_SELECTOR}[data-hit-id="${hitId.replace(/["\\]/g, '\\$&')}"]`);
  if (!mark) return;
  mark.classList.add('is-active');
  mark.scrollIntoView?.({ block: 'center', behavior: 'smooth' });
}

/** Removes every hit mark, leaving its text, and merges the text nodes again. */
export function clearHits(root: Element): void {
  const marks = root.querySelectorAll(HIT_SELECTOR);
  if (!marks.length) return;
  const parents = new Set<Node>();
  for (const mark of marks) {
    const parent = mark.parentNode;
    if (!parent) continue;
    while (mark.firstChild) parent.insertBefore(mark.firstChild, mark);
    parent.removeChild(mark);
    parents.add(parent);
  }
  for (const p of parents) p.normalize();
}

/** The element's rendered text (its text content where nothing is rendered), trimmed. */
export function visibleText(root: Element): string {
  const rendered = (root as HTMLElement).innerText;
  return (typeof rendered === 'string' ? rendered : root.textContent ?? '').trim();
}
