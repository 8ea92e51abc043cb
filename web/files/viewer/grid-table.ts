// A table of rows of cells, as the spreadsheet and CSV renderers show it: the
// first row is the header, every further row is numbered from 2, and the
// table is exactly as wide as its first row.
//
// Only the rows in view (and some to spare) are in the page; two spacer rows
// stand in for the rest, so a sheet of 100,000 rows opens and scrolls like one
// of a screenful. Rows have one fixed height and the columns fixed widths,
// measured from a sample of the rows, so nothing shifts as rows come and go.
// A cell is clipped (and ends in an ellipsis) only when its text is wider
// than its column: a clip on every cell would cost each drawn row a paint
// chunk of its own per cell.
// The data stays whole: search runs over it (its hits are marked as their rows
// are drawn), and the table's text holds every row.
// A table can be given its rows as they are read: the first ones draw it and
// set its column widths, later ones grow its scroll height only.

import { rowWindow, type RowWindow } from '../../foundation/row-window';
import { matchesIn, snippetOf, type SearchRegion } from './doc-search';
import type { SearchHit } from './viewer-types';

export type Cell = string | number | boolean | Date | null | undefined;
export type Rows = readonly (readonly Cell[])[];

/** A body row's height in CSS pixels: `.viewer-grid tbody tr` in 14-viewer.css. */
export const GRID_ROW_HEIGHT = 28;
/**
 * Rows drawn beyond each edge of the view: each drawn row costs every redraw
 * its layout and paint, whether it is new or was there before.
 */
const OVERSCAN = 3;
/**
 * Rows drawn beyond the view after a jump to rows none of which are drawn:
 * every row is drawn anew there, and the scroll that follows adds the rest.
 */
const JUMP_OVERSCAN = 1;
/** The view's height taken before the table is laid out. */
const ASSUMED_VIEW = 1200;
/** Widest a column is drawn (longer text ends in an ellipsis). */
export const MAX_COLUMN_WIDTH = 340;
const MIN_COLUMN_WIDTH = 44;
/** Rows whose text sets the column widths: the first half of these and the rest spread over the table. */
const SAMPLE_ROWS = 200;
/** A cell's horizontal padding and border: `.viewer-grid td` in 14-viewer.css. */
const CELL_EXTRA = 21;
/** No wider text is measured: it is cut at the column's width anyway. */
const MEASURED_CHARS = 64;

export function cellText(cell: Cell): string {
  if (cell === undefined || cell === null) return '';
  return cell instanceof Date ? cell.toISOString() : String(cell);
}

/** Rows with the first one padded to the widest row, so a title above a table hides no column. */
export function padFirstRow(rows: Cell[][]): Cell[][] {
  if (!rows.length) return rows;
  const widest = rows.reduce((w, r) => Math.max(w, r.length), 0);
  if (rows[0].length >= widest) return rows;
  const first = rows[0].slice();
  while (first.length < widest) first.push('');
  return [first, ...rows.slice(1)];
}

/** The texts of table row `r` as drawn: the corner or the row number, then one per header column. */
export function rowTexts(rows: Rows, r: number): string[] {
  const width = rows[0]?.length ?? 0;
  const row = rows[r];
  const out = new Array<string>(width + 1);
  out[0] = r === 0 ? '' : String(r + 1);
  for (let c = 0; c < width; c++) out[c + 1] = cellText(row[c]);
  return out;
}

/** Indices of the rows whose text sets the widths: the header, the first rows, then rows spread evenly. */
export function sampleRows(count: number, sample = SAMPLE_ROWS): number[] {
  if (count <= sample) return Array.from({ length: count }, (_, i) => i);
  const head = Math.floor(sample / 2);
  const out = Array.from({ length: head }, (_, i) => i);
  const step = (count - head) / (sample - head);
  for (let k = 0; k < sample - head; k++) out.push(head + Math.floor(k * step));
  return out;
}

/** A text's width in pixels; with `limit`, the sum may stop once it is past it. */
export type Measure = (text: string, header: boolean, limit?: number) => number;

/**
 * Column widths in pixels (the row-number column first), from the sampled
 * rows' text and that of `spread`, rows from all over a table whose rows are
 * still to come; the row numbers are given room for `rowsHint` rows.
 */
export function columnWidths(rows: Rows, measure: Measure, rowsHint = rows.length, spread: Rows = []): number[] {
  const width = rows[0]?.length ?? 0;
  const widths = new Array<number>(width + 1).fill(0);
  widths[0] = measure(String(Math.max(rows.length, rowsHint)), false);
  for (const r of sampleRows(rows.length)) {
    const texts = rowTexts(rows, r);
    for (let c = 1; c <= width; c++) {
      const t = texts[c];
      if (t) widths[c] = Math.max(widths[c], measure(t.length > MEASURED_CHARS ? t.slice(0, MEASURED_CHARS) : t, r === 0));
    }
  }
  for (const row of spread) {
    for (let c = 1; c <= width; c++) {
      const t = cellText(row[c - 1]);
      if (t) widths[c] = Math.max(widths[c], measure(t.length > MEASURED_CHARS ? t.slice(0, MEASURED_CHARS) : t, false));
    }
  }
  return widths.map((w) => Math.min(MAX_COLUMN_WIDTH, Math.max(MIN_COLUMN_WIDTH, Math.ceil(w + CELL_EXTRA))));
}

/** Text widths in the grid's font; an estimate where the page cannot measure text. */
function textMeasure(doc: Document): Measure {
  const family = (doc.body && doc.defaultView?.getComputedStyle(doc.body).fontFamily) || 'sans-serif';
  let ctx: OffscreenCanvasRenderingContext2D | null = null;
  try {
    ctx = typeof OffscreenCanvas === 'function' ? new OffscreenCanvas(1, 1).getContext('2d') : null;
  } catch {
    ctx = null;
  }
  if (!ctx) return (text, header) => text.length * (header ? 7.6 : 7.1);
  const fonts = { body: `400 12.5px ${family}`, head: `600 12.5px ${family}` };
  let current = '';
  const width = (ch: string, header: boolean) => {
    const font = header ? fonts.head : fonts.body;
    if (font !== current) ctx.font = current = font;
    return ctx.measureText(ch).width;
  };
  // The grid sets figures in tabular widths, which the canvas cannot: every digit as wide as the widest.
  const figure = [false, true].map((header) => Math.max(...'0123456789'.split('').map((d) => width(d, header))));
  return charWidths((ch, header) => (ch >= '0' && ch <= '9' ? figure[header ? 1 : 0] : width(ch, header)));
}

/**
 * A measure that sums the widths of a text's characters, each measured once:
 * a canvas's `measureText` costs tens of microseconds a call, and the sample
 * of a wide sheet is thousands of cells, while its distinct characters are a
 * few dozen. Kerning is left out, which only widens a column by a pixel or so.
 */
export function charWidths(measureChar: (ch: string, header: boolean) => number): Measure {
  const known = [new Map<string, number>(), new Map<string, number>()];
  return (text, header, limit = Infinity) => {
    const widths = known[header ? 1 : 0];
    let sum = 0;
    for (const ch of text) {
      let w = widths.get(ch);
      if (w === undefined) widths.set(ch, (w = measureChar(ch, header)));
      sum += w;
      if (sum > limit) break;
    }
    return sum;
  };
}

interface CellHit {
  col: number;
  start: number;
  end: number;
  id: string;
  index: number;
}

export interface GridTable extends SearchRegion {
  el: HTMLTableElement;
  /** The rows known so far (all of them once `complete` has resolved). */
  readonly rows: Rows;
  /** Resolves once every row is in: at once for a table given all its rows, after `end` otherwise. */
  readonly complete: Promise<void>;
  /** Whether every row is in. */
  readonly ended: boolean;
  /** Adds rows at the end: the scroll height grows, the columns stay as they are. */
  append(rows: Rows): void;
  /** Every row is in. */
  end(): void;
  /** The data rows drawn now: table rows `start + 1` to `end` (the header is row 0). */
  readonly drawn: RowWindow;
  /**
   * The table rows the selection's start and end lay in when their rows were
   * taken out of the page by a scroll (null where the end was not): the page
   * then holds that end between rows, so its own place says no more.
   */
  readonly selectionLeft: { start: number | null; end: number | null };
  /** A new selection begins: the places of the old one are forgotten. */
  forgetSelection(): void;
  /** Draws the rows that lie in the view of `scroll`. */
  update(scroll: HTMLElement): void;
  /** Table rows `from` to `to` (0 is the header) as a copy of the whole table gives them: cells by tabs, rows by lines. */
  text(from?: number, to?: number): string;
}

export interface GridOptions {
  /** More rows follow through `append`, up to `end`. */
  growing?: boolean;
  /** About how many rows there will be, all told: the row numbers' column is sized for it. */
  rowsHint?: number;
  /** Rows from all over the table, read ahead of the rest: their text sets the column widths with the first rows'. */
  spread?: Rows;
}

export function gridTable(given: Rows, doc: Document = document, options: GridOptions = {}): GridTable {
  const rows: Array<readonly Cell[]> = options.growing ? given.slice() : (given as Array<readonly Cell[]>);
  const table = doc.createElement('table');
  table.className = 'viewer-grid';
  const head = doc.createElement('thead');
  const headRow = doc.createElement('tr');
  headRow.dataset.row = '0';
  head.appendChild(headRow);
  table.appendChild(head);
  let count = Math.max(0, rows.length - 1);
  const body = doc.createElement('tbody');
  let topSpacer = spacer(doc, 1);
  let bottomSpacer = spacer(doc, 1);
  let ended = !options.growing;
  let markEnded = () => {};
  const complete = ended ? Promise.resolve() : new Promise<void>((resolve) => (markEnded = resolve));
  const drawnRows = new Map<number, HTMLTableRowElement>();
  let win: RowWindow = { start: 0, end: 0 };
  const selectionLeft: { start: number | null; end: number | null } = { start: null, end: null };

  /**
   * The drawn rows that hold an end of the selection, each of whose rows is
   * noted before it leaves the window `next`. A row holding an end is taken
   * out rather than filled with another row's data, which would carry the
   * end over to that row.
   */
  function rowsHoldingSelection(next: RowWindow): Set<HTMLTableRowElement> {
    const holding = new Set<HTMLTableRowElement>();
    const selection = doc.getSelection();
    if (!selection || selection.isCollapsed || !selection.rangeCount) return holding;
    const range = selection.getRangeAt(0);
    for (const [edge, node] of [['start', range.startContainer], ['end', range.endContainer]] as const) {
      const tr = (node.nodeType === 1 ? (node as Element) : node.parentElement)?.closest('tr');
      if (!tr || tr.parentNode !== body || !tr.dataset.row) continue;
      const r = Number(tr.dataset.row);
      if (r - 1 >= next.start && r - 1 < next.end && drawnRows.get(r) === tr) continue;
      selectionLeft[edge] = r;
      holding.add(tr);
    }
    return holding;
  }
  let hitsByRow = new Map<number, CellHit[]>();
  let hitRow = new Map<string, number>();
  let active: string | null = null;

  function cellInto(td: HTMLTableCellElement, text: string, hits: CellHit[] | undefined): void {
    if (!hits) {
      if (text) td.textContent = text;
      return;
    }
    let at = 0;
    for (const h of hits) {
      if (h.start > at) td.append(text.slice(at, h.start));
      const mark = doc.createElement('mark');
      mark.className = h.id === active ? 'viewer-hit is-active' : 'viewer-hit';
      mark.setAttribute('data-hit-id', h.id);
      mark.setAttribute('data-hit-index', String(h.index));
      mark.textContent = text.slice(h.start, h.end);
      td.appendChild(mark);
      at = h.end;
    }
    if (at < text.length) td.append(text.slice(at));
  }

  // Column widths, and the room for text in each (the sampled widest texts fit; others may not).
  const measure = textMeasure(doc);
  let room: number[] = [];
  let columns: readonly number[] = [];

  function cellClass(r: number, c: number, text: string): string {
    if (c === 0) return r === 0 ? 'viewer-grid-corner' : 'viewer-grid-rownum';
    return r > 0 && text && measure(text, false, room[c]) > room[c] ? 'viewer-grid-cut' : '';
  }

  function fillRow(tr: HTMLTableRowElement, r: number): void {
    const texts = rowTexts(rows, r);
    const hits = hitsByRow.get(r);
    for (let c = 0; c < texts.length; c++) {
      const td = doc.createElement(r === 0 ? 'th' : 'td');
      const text = texts[c];
      const cls = cellClass(r, c, text);
      if (cls) td.className = cls;
      cellInto(td, text, hits?.filter((h) => h.col === c));
      tr.appendChild(td);
    }
  }

  /**
   * Turns drawn row `tr` into row `r` in place: its cells' texts are set, so
   * the row keeps its elements and their styles; a row with marks is drawn anew.
   */
  function refill(tr: HTMLTableRowElement, r: number): void {
    tr.dataset.row = String(r);
    tr.setAttribute('aria-rowindex', String(r + 1));
    drawnRows.set(r, tr);
    const texts = rowTexts(rows, r);
    if (hitsByRow.has(r) || tr.querySelector('mark')) {
      tr.replaceChildren();
      fillRow(tr, r);
      return;
    }
    const cells = tr.children;
    for (let c = 0; c < texts.length; c++) {
      const td = cells[c];
      const text = texts[c];
      const cls = cellClass(r, c, text);
      if (td.className !== cls) td.className = cls;
      const node = td.firstChild;
      if (node && !node.nextSibling && node.nodeType === 3) {
        if ((node as Text).data !== text) (node as Text).data = text;
      } else td.textContent = text;
    }
  }

  function makeRow(r: number): HTMLTableRowElement {
    const tr = doc.createElement('tr');
    tr.dataset.row = String(r);
    tr.setAttribute('aria-rowindex', String(r + 1));
    fillRow(tr, r);
    drawnRows.set(r, tr);
    return tr;
  }

  function redraw(r: number): void {
    const tr = r === 0 ? headRow : drawnRows.get(r);
    if (!tr) return;
    tr.replaceChildren();
    fillRow(tr, r);
  }

  function placeGround(first: number, drawn: number): void {
    const ground = gridGround(columns, first, drawn);
    table.style.backgroundImage = ground.image;
    table.style.backgroundSize = ground.size;
    table.style.backgroundPosition = ground.position;
  }

  /** Draws data rows `next.start + 1` to `next.end`, keeping the rows both windows share. */
  function draw(next: RowWindow): void {
    if (next.start === win.start && next.end === win.end) return;
    const overlap = next.start < win.end && win.start < next.end;
    const holding = rowsHoldingSelection(overlap ? next : { start: 0, end: 0 });
    if (!overlap) {
      // A jump: the drawn rows, in order, become the new ones (fewer or more at the ends).
      for (const tr of holding) tr.remove();
      const old = [...drawnRows.keys()].sort((a, b) => a - b).map((r) => drawnRows.get(r)!).filter((tr) => !holding.has(tr));
      drawnRows.clear();
      const frag = doc.createDocumentFragment();
      for (let i = next.start; i < next.end; i++) {
        const tr = old[i - next.start];
        if (tr) refill(tr, i + 1);
        else frag.appendChild(makeRow(i + 1));
      }
      for (let k = next.end - next.start; k < old.length; k++) old[k].remove();
      body.insertBefore(frag, bottomSpacer.parentNode ? bottomSpacer : null);
    } else {
      for (const [r, tr] of drawnRows) {
        if (r - 1 < next.start || r - 1 >= next.end) {
          tr.remove();
          drawnRows.delete(r);
        }
      }
      const before = doc.createDocumentFragment();
      for (let i = next.start; i < win.start; i++) before.appendChild(makeRow(i + 1));
      body.insertBefore(before, topSpacer.parentNode ? topSpacer.nextSibling : body.firstChild);
      const after = doc.createDocumentFragment();
      for (let i = Math.max(win.end, next.start); i < next.end; i++) after.appendChild(makeRow(i + 1));
      body.insertBefore(after, bottomSpacer.parentNode ? bottomSpacer : null);
    }
    win = next;
    placeGround(win.start, win.end - win.start);
    setSpacer(topSpacer, win.start, () => body.prepend(topSpacer));
    setSpacer(bottomSpacer, count - win.end, () => body.append(bottomSpacer));
  }

  /** The header, the columns and the first window, from the first rows there are. */
  function build(): void {
    headRow.replaceChildren();
    fillRow(headRow, 0);
    if (!rows.length) return;
    const widths = columnWidths(rows, measure, options.rowsHint, options.spread);
    room = widths.map((w) => w - CELL_EXTRA);
    topSpacer = spacer(doc, widths.length);
    bottomSpacer = spacer(doc, widths.length);
    const colgroup = doc.createElement('colgroup');
    for (const w of widths) {
      const col = doc.createElement('col');
      col.style.width = `${w}px`;
      colgroup.appendChild(col);
    }
    table.style.width = `${widths.reduce((a, b) => a + b, 0)}px`;
    columns = widths;
    placeGround(0, 0);
    table.prepend(colgroup);
    table.appendChild(body);
    draw(rowWindow(count, 0, ASSUMED_VIEW, null, GRID_ROW_HEIGHT, OVERSCAN));
  }
  headRow.setAttribute('aria-rowindex', '1');
  build();
  table.setAttribute('aria-rowcount', String(rows.length));

  const grid: GridTable = {
    el: table,
    rows,
    complete,
    get ended() {
      return ended;
    },
    append(more) {
      if (ended || !more.length) return;
      const first = !rows.length;
      for (const row of more) rows.push(row);
      count = Math.max(0, rows.length - 1);
      table.setAttribute('aria-rowcount', String(rows.length));
      if (first) return build();
      // A window that was short of the view for want of rows takes the new ones; the rest wait below the spacer.
      const fill = rowWindow(count, 0, ASSUMED_VIEW, null, GRID_ROW_HEIGHT, OVERSCAN).end;
      if (win.end - win.start < fill) draw({ start: win.start, end: Math.min(count, win.start + fill) });
      else setSpacer(bottomSpacer, count - win.end, () => body.append(bottomSpacer));
    },
    end() {
      if (ended) return;
      ended = true;
      markEnded();
    },
    get drawn() {
      return win;
    },
    selectionLeft,
    forgetSelection() {
      selectionLeft.start = selectionLeft.end = null;
    },
    update(scroll) {
      if (!count) return;
      const view = scroll.getBoundingClientRect();
      const box = body.getBoundingClientRect();
      // Hidden (a tab in the background): nothing to measure.
      if (!box.height || !view.height) return;
      // Geometry in the page's pixels throughout, so a zoom of the document or of the page needs no sums of its own.
      const pitch = box.height / count;
      const top = view.top - box.top;
      const next = rowWindow(count, top, top + view.height, win, pitch, OVERSCAN);
      const jump = next.start >= win.end || next.end <= win.start;
      draw(jump ? rowWindow(count, top, top + view.height, null, pitch, JUMP_OVERSCAN) : next);
    },
    text(from = 0, to = rows.length - 1) {
      const lines: string[] = [];
      for (let r = Math.max(0, from); r <= Math.min(rows.length - 1, to); r++) lines.push(rowTexts(rows, r).join('\t'));
      return lines.join('\n');
    },
    search(query, running, hits) {
      const byRow = new Map<number, CellHit[]>();
      const rowOf = new Map<string, number>();
      for (let r = 0; r < rows.length; r++) {
        const texts = rowTexts(rows, r);
        let own: CellHit[] | undefined;
        for (let c = 0; c < texts.length; c++) {
          const m = matchesIn(texts[c], query);
          if (!m) continue;
          own ??= [];
          for (let k = 0; k < m.starts.length; k++) {
            const id = `hit-0-${running++}`;
            const hit: CellHit = { col: c, start: m.starts[k], end: m.ends[k], id, index: hits.length };
            hits.push({ id, index: hit.index, snippet: snippetOf(texts[c], hit.start, hit.end) });
            own.push(hit);
            rowOf.set(id, r);
          }
        }
        if (own) byRow.set(r, own);
      }
      hitsByRow = byRow;
      hitRow = rowOf;
      active = null;
      for (const r of byRow.keys()) redraw(r);
      return running;
    },
    clear() {
      const had = [...hitsByRow.keys()];
      hitsByRow = new Map();
      hitRow = new Map();
      active = null;
      for (const r of had) redraw(r);
    },
    highlight(hitId) {
      const before = active === null ? undefined : hitRow.get(active);
      const r = hitId === null ? undefined : hitRow.get(hitId);
      active = r === undefined ? null : hitId;
      if (before !== undefined) redraw(before);
      if (r === undefined) return false;
      if (r > 0 && !drawnRows.has(r)) {
        // Drawn where it lies now; the rows around the view follow the scroll there.
        const half = Math.ceil(ASSUMED_VIEW / GRID_ROW_HEIGHT / 2);
        draw({ start: Math.max(0, r - 1 - half), end: Math.min(count, r + half) });
      }
      redraw(r);
      const mark = table.querySelector(`mark.viewer-hit.is-active`);
      mark?.scrollIntoView?.({ block: 'center', inline: 'nearest', behavior: 'smooth' });
      return true;
    },
  };
  return grid;
}

/**
 * The body's lines and the row numbers' ground, drawn by the table under its
 * drawn rows instead of by every cell: a cell's border and ground cost each
 * drawn row a paint of its own per cell. The lines fall where the cells'
 * borders would: the right edge of each column, the bottom of each row. They
 * reach over the drawn rows only, so the spacers' room stays blank, which
 * costs the compositor nothing to draw.
 */
function gridGround(widths: readonly number[], first: number, rows: number): { image: string; size: string; position: string } {
  const h = GRID_ROW_HEIGHT;
  // Below the header row and the rows the spacer above stands for.
  const top = h * (1 + first);
  const height = h * rows;
  const line = 'linear-gradient(var(--border-subtle), var(--border-subtle))';
  // A column's line stops short of each row's bottom line: the border colour
  // is translucent, and the crossing is one pixel of one line, as a cell's
  // right and bottom borders meet.
  const column = `repeating-linear-gradient(var(--border-subtle) 0 ${h - 1}px, transparent ${h - 1}px ${h}px)`;
  const image: string[] = [];
  const size: string[] = [];
  const position: string[] = [];
  let x = 0;
  for (const w of widths) {
    x += w;
    image.push(column);
    size.push(`1px ${height}px`);
    position.push(`${x - 1}px ${top}px`);
  }
  // A row's line is a layer of its own, one pixel high: one gradient over
  // all the rows would cost the compositor every pixel of them to draw.
  for (let r = 1; r <= rows; r++) {
    image.push(line);
    size.push('100% 1px');
    position.push(`0 ${top + r * h - 1}px`);
  }
  image.push('linear-gradient(var(--viewer-grid-rownum-ground), var(--viewer-grid-rownum-ground))');
  size.push(`${widths[0] ?? 0}px ${height}px`);
  position.push(`0 ${top}px`);
  return { image: image.join(', '), size: size.join(', '), position: position.join(', ') };
}

function spacer(doc: Document, columns: number): HTMLTableRowElement {
  const tr = doc.createElement('tr');
  tr.className = 'viewer-grid-spacer';
  tr.setAttribute('aria-hidden', 'true');
  const td = doc.createElement('td');
  td.colSpan = columns;
  tr.appendChild(td);
  return tr;
}

/** A spacer stands for `rows` rows, and is in the table only while it stands for any. */
function setSpacer(tr: HTMLTableRowElement, rows: number, place: () => void): void {
  if (rows === 0) {
    tr.remove();
    return;
  }
  (tr.firstChild as HTMLElement).style.height = `${rows * GRID_ROW_HEIGHT}px`;
  if (!tr.parentNode) place();
}
