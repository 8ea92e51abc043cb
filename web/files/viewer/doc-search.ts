// In-document search over built page content: every match of a text is wrapped
// in a hit mark, numbered in document order. A match lies within one text node;
// text that formatting splits into several nodes is not matched across the split.

import type { SearchHit } from './viewer-types';

// NodeFilter's values, also for elements of another frame.
const SHOW_ELEMENT = 0x1;
const SHOW_TEXT = 0x4;
const TEXT_NODE = 3;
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

export function snippetOf(text: string, start: number, end: number): string {
  const from = Math.max(0, start - SNIPPET_REACH);
  const to = Math.min(text.length, end + SNIPPET_REACH);
  const core = text.slice(from, to).replace(/\s+/g, ' ').trim();
  return (from > 0 ? '…' : '') + core + (to < text.length ? '…' : '');
}

/** Where `query` (lower case) occurs in a text node's value: offsets in the value. */
export function matchesIn(value: string, query: string): { starts: number[]; ends: number[] } | null {
  const { lower, toOriginal } = lowered(value);
  if (!lower.includes(query) || !value.trim()) return null;
  const at = occurrences(lower, query);
  const starts = toOriginal ? at.map(toOriginal) : at;
  const ends = toOriginal ? at.map((i) => toOriginal(i + query.length)) : at.map((i) => i + query.length);
  return { starts, ends };
}

/**
 * Part of a document whose text is not all in the page (a table that draws
 * only the rows in view): it searches its own data where its element stands
 * in document order, and marks its hits as it draws them.
 */
export interface SearchRegion {
  el: Element;
  /** Adds its hits to `hits`, numbered from `running`; answers the running number after its last match. */
  search(query: string, running: number, hits: SearchHit[]): number;
  clear(): void;
  /** Makes a hit of its own active (drawn and scrolled to), or none; answers whether the hit was its own. */
  highlight(hitId: string | null): boolean;
}

/** Moves the walker past its current node's subtree: the next node in document order, or null at the end. */
function afterSubtree(walker: TreeWalker): Node | null {
  for (;;) {
    const next = walker.nextSibling();
    if (next) return next;
    if (!walker.parentNode()) return null;
  }
}

/**
 * Marks every match of `text` (case-insensitive, trimmed) in `root` and answers
 * the hits in document order. Earlier marks are removed first; a blank text
 * only removes them. `pageOf` gives a text node's page, where pages exist;
 * `regions` search themselves where their elements stand.
 */
export function searchDocument(
  root: Element,
  text: string,
  pageOf?: (node: Text) => number | undefined,
  regions: readonly SearchRegion[] = [],
): SearchHit[] {
  clearHits(root, regions);
  const query = text.trim().toLowerCase();
  if (!query) return [];
  const doc = root.ownerDocument;
  const regionOf = new Map(regions.map((r) => [r.el as Node, r]));

  type Found = { node: Text; starts: number[]; ends: number[] } | { region: SearchRegion };
  const found: Found[] = [];
  const walker = doc.createTreeWalker(root, regions.length ? SHOW_TEXT | SHOW_ELEMENT : SHOW_TEXT);
  for (let n = walker.nextNode(); n; ) {
    const region = regionOf.get(n);
    if (region) {
      found.push({ region });
      n = afterSubtree(walker);
      continue;
    }
    if (n.nodeType === TEXT_NODE) {
      const node = n as Text;
      const parent = node.parentElement;
      const match = parent && !SKIPPED_PARENTS.has(parent.nodeName.toUpperCase()) ? matchesIn(node.data, query) : null;
      if (match) found.push({ node, ...match });
    }
    n = walker.nextNode();
  }

  const hits: SearchHit[] = [];
  let running = 0;
  for (const f of found) {
    running = 'region' in f ? f.region.search(query, running, hits) : markMatches(f, running, pageOf?.(f.node), hits);
  }
  return hits;
}

/**
 * Marks the matches of one text node, numbered from `running`, and adds their
 * hits; answers the running number after them (a match that cannot be marked
 * keeps its number).
 */
function markMatches(
  { node, starts, ends }: { node: Text; starts: number[]; ends: number[] },
  running: number,
  page: number | undefined,
  hits: SearchHit[],
  indexOf: (id: string) => number = () => hits.length,
): number {
  const doc = node.ownerDocument;
  const value = node.data;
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
    const id = `hit-${page ?? 0}-${running + k}`;
    const index = indexOf(id);
    mark.setAttribute('data-hit-id', id);
    mark.setAttribute('data-hit-index', String(index));
    const hit: SearchHit = { id, index, snippet: snippetOf(value, starts[k], ends[k]) };
    if (page !== undefined) hit.page = page;
    hits.push(hit);
  }
  return running + starts.length;
}

/**
 * Marks the matches of `query` (lower case) in `root`'s text, numbered from
 * `running` on `page`, leaving marks elsewhere as they are: a part of a
 * document drawn after its search ran (a PDF page coming into view). `indexOf`
 * gives a hit's position in the whole list.
 */
export function markText(root: Element, query: string, running: number, page: number, indexOf: (id: string) => number): void {
  const walker = root.ownerDocument.createTreeWalker(root, SHOW_TEXT);
  const found: Array<{ node: Text; starts: number[]; ends: number[] }> = [];
  for (let n = walker.nextNode() as Text | null; n; n = walker.nextNode() as Text | null) {
    const match = matchesIn(n.data, query);
    if (match) found.push({ node: n, ...match });
  }
  const scratch: SearchHit[] = [];
  for (const f of found) running = markMatches(f, running, page, scratch, indexOf);
}

/** Marks one hit active (and scrolls it to the centre), or none. */
export function highlightHit(root: Element, hitId?: string | null, regions: readonly SearchRegion[] = []): void {
  for (const m of root.querySelectorAll(`${HIT_SELECTOR}.is-active`)) m.classList.remove('is-active');
  let own = false;
  for (const r of regions) own = r.highlight(hitId ?? null) || own;
  if (!hitId || own) return;
  const mark = root.querySelector(`${HIT_SELECTOR}[data-hit-id="${hitId.replace(/["\\]/g, '\\$&')}"]`);
  if (!mark) return;
  mark.classList.add('is-active');
  mark.scrollIntoView?.({ block: 'center', behavior: 'smooth' });
}

/** Removes every hit mark, leaving its text, and merges the text nodes again. */
export function clearHits(root: Element, regions: readonly SearchRegion[] = []): void {
  for (const r of regions) r.clear();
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
