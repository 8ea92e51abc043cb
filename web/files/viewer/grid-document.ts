// The document of the spreadsheet and CSV renderers: tables that draw only the
// rows in view. Their rows follow the scroll (at most once a frame), search and
// the visible text run over their data, and a copy of a selection that reaches
// over rows not drawn carries those rows too. While rows are still being read
// in, search, the visible text and such a copy wait for every row.

import { perFrame } from '../../foundation/per-frame';
import type { DomDocumentOptions } from './dom-document';
import type { GridTable } from './grid-table';

/** The text of `range`, with every grid it reaches over copied whole from its data; null when the page's own copy holds it all. */
export function copiedText(range: Range, grids: readonly GridTable[]): string | null {
  const reached = grids
    .filter((g) => range.intersectsNode(g.el))
    .map((grid) => {
      const table = grid.el;
      const startsIn = table.contains(range.startContainer);
      const endsIn = table.contains(range.endContainer);
      const from = startsIn ? rowAt(range.startContainer, table, grid, 'start') : 0;
      const to = endsIn ? rowAt(range.endContainer, table, grid, 'end') : grid.rows.length - 1;
      const { start, end } = grid.drawn;
      // Rows from `from` to `to` all in the page (the header always is): the page's own copy has them.
      const inPage = from === 0 ? to === 0 || (start === 0 && to <= end) : from >= start + 1 && to <= end;
      return { grid, startsIn, endsIn, from, to, inPage };
    });
  if (reached.every((r) => r.inPage)) return null;
  // The text between the grids as the page has it, trimmed; each grid's rows as they are.
  const pieces: string[] = [];
  const rest = range.cloneRange();
  for (const { grid, startsIn, endsIn, from, to } of reached) {
    if (!startsIn) {
      const before = rest.cloneRange();
      before.setEndBefore(grid.el);
      pieces.push(before.toString().trim());
    }
    pieces.push(grid.text(from, to));
    if (endsIn) rest.collapse(false);
    else rest.setStartAfter(grid.el);
  }
  if (!rest.collapsed) pieces.push(rest.toString().trim());
  return pieces.filter(Boolean).join('\n');
}

/** The table row a boundary lies in: its drawn row, the row it lay in before a scroll took that out, or the nearest drawn row of a spacer. */
function rowAt(node: Node, table: HTMLTableElement, grid: GridTable, edge: 'start' | 'end'): number {
  const el = node.nodeType === 1 ? (node as Element) : node.parentElement;
  const tr = el?.closest('tr');
  if (!tr || !table.contains(tr)) return grid.selectionLeft[edge] ?? (edge === 'start' ? 0 : grid.rows.length - 1);
  if (tr.dataset.row) return Number(tr.dataset.row);
  // A spacer: the one above the drawn rows starts them, the one below ends them.
  const above = !tr.previousElementSibling;
  const { start, end } = grid.drawn;
  if (edge === 'start') return above ? start + 1 : end + 1;
  return above ? start : grid.rows.length - 1;
}

/** The reading of rows still to come into the grids. */
export interface GridReading {
  /** Reads the rest at once, where the data is at hand. */
  finish?(): void;
  /** Reads no more: the document is closed. */
  cancel(): void;
}

/** Options for `domDocument` that keep the grids' rows following the scroll, searched and copied whole. */
export function gridDocumentOptions(
  scroll: HTMLElement,
  content: HTMLElement,
  grids: readonly GridTable[],
  visibleText: () => string,
  reading?: GridReading,
): Pick<DomDocumentOptions, 'regions' | 'visibleText' | 'cleanup' | 'whenRead'> {
  const doc = scroll.ownerDocument;
  let closed = false;
  const ended = () => grids.every((g) => g.ended);
  const read = Promise.all(grids.map((g) => g.complete)).then(() => {});
  const frame = perFrame(() => {
    for (const g of grids) g.update(scroll);
  });
  const later = () => frame.schedule();
  scroll.addEventListener('scroll', later, { passive: true });
  const resize = typeof ResizeObserver === 'function' ? new ResizeObserver(later) : null;
  // The content changes size with the zoom; the scroll element with the viewer.
  resize?.observe(scroll);
  resize?.observe(content);
  const onCopy = (e: ClipboardEvent) => {
    const selection = doc.getSelection();
    if (!selection || selection.isCollapsed || !selection.rangeCount || !e.clipboardData) return;
    const range = selection.getRangeAt(0);
    if (!ended()) reading?.finish?.();
    const text = copiedText(range, grids);
    if (text === null) return;
    e.preventDefault();
    if (ended() || !grids.some((g) => !g.ended && range.intersectsNode(g.el))) {
      e.clipboardData.setData('text/plain', text);
      return;
    }
    // Rows the selection reaches are still being read: the copy carries them once they are in.
    const kept = range.cloneRange();
    void read
      .then(() => (closed ? undefined : doc.defaultView?.navigator.clipboard?.writeText(copiedText(kept, grids) ?? kept.toString())))
      .catch(() => {});
  };
  doc.addEventListener('copy', onCopy);
  const onSelectStart = () => {
    for (const g of grids) g.forgetSelection();
  };
  doc.addEventListener('selectstart', onSelectStart);
  return {
    regions: grids,
    visibleText,
    whenRead: () => (ended() ? null : read),
    cleanup() {
      closed = true;
      reading?.cancel();
      frame.cancel();
      scroll.removeEventListener('scroll', later);
      resize?.disconnect();
      doc.removeEventListener('copy', onCopy);
      doc.removeEventListener('selectstart', onSelectStart);
    },
  };
}
