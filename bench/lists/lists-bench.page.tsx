// Runs inside Chromium: the real list editor over a generated 8-column list,
// its file read through a fetch answered in the page, next to the floors of
// the same run: the same cells as one static table set by innerHTML, and the
// same filter and sort run over the rows with no view. Every figure is timed
// from its cause (the read's answer, the input event, the click, the blur) to
// the frame after it.
import '../../web/styles/index.css';
import { options, render } from 'preact';
import { ListCell } from '../../web/notes/list-cells';
import { ListEditor } from '../../web/notes/list-editor';
import { nextSort, visibleRows, type ListSort } from '../../web/notes/list-grid';
import { dateFieldValue, dateShown, formatMoneyTotal, formatNumberTotal, sumColumn, totalsLabelColumn } from '../../web/notes/list-cell-values';
import { resetSaves } from '../../web/notes/note-saves';
import { benchHost } from '../bench-host';
import { COLUMN_TYPE_LABELS, parseTypedList, serializeTypedList, type ListColumn, type TypedList } from '../../web/notes/typed-list';

const host = benchHost('position: fixed; inset: 0; overflow: auto');

const COLUMNS: ListColumn[] = [
  { name: 'Item', type: 'text' },
  { name: 'Qty', type: 'number' },
  { name: 'Price', type: 'money' },
  { name: 'Due', type: 'date' },
  { name: 'Done', type: 'checkbox' },
  { name: 'Status', type: 'select', options: ['Open', 'In progress', 'Blocked', 'Done'] },
  { name: 'Link', type: 'url' },
  { name: 'Notes', type: 'text' },
];
const WORDS = ['Draft', 'Review', 'Ship', 'Plan', 'Call', 'Write', 'Fix', 'Test', 'Design', 'Book'];
const NOUNS = ['brief', 'checklist', 'walkthrough', 'budget', 'launch', 'interview', 'invoice', 'deck', 'release', 'survey'];
const NOTES = ['', 'waiting on legal', '', 'ask Mira', 'second pass', '', 'blocked by vendor'];

function generated(n: number): TypedList {
  const rows: string[][] = [];
  for (let i = 0; i < n; i++) {
    rows.push([
      `${WORDS[i % 10]} the ${NOUNS[(i * 7) % 10]} ${i}`,
      String((i * 37) % 500),
      i % 13 === 0 ? '' : String(((i * 7919) % 100000) / 100),
      i % 9 === 0 ? '' : `2026-${String(1 + (i % 12)).padStart(2, '0')}-${String(1 + (i % 28)).padStart(2, '0')}`,
      i % 3 === 0 ? 'true' : 'false',
      i % 5 === 4 ? '' : COLUMNS[5].options![i % 4],
      i % 4 === 0 ? '' : `https://example.com/items/${i}`,
      NOTES[i % NOTES.length],
    ]);
  }
  return { title: `Bench ${n}`, columns: COLUMNS, rows, body: 'Generated rows for the grid bench.' };
}

const lists = new Map<number, { list: TypedList; text: string }>();
function listOf(n: number) {
  let entry = lists.get(n);
  if (!entry) {
    const list = generated(n);
    entry = { list, text: serializeTypedList(list) };
    lists.set(n, entry);
  }
  return entry;
}

// The service: a read answers the current file; writes are held unanswered,
// so a save's answer (and the status change it brings) never lands inside a
// measured window. The queue keeps one write in flight and folds the rest.
let fileText = '';
let answeredAt = 0;
let reads = 0;
let writes = 0;
window.fetch = async (_input: RequestInfo | URL, init?: RequestInit) => {
  if ((init?.method ?? 'GET') === 'GET') {
    reads++;
    answeredAt = performance.now();
    return new Response(fileText, { status: 200, headers: { 'Content-Type': 'text/markdown' } });
  }
  writes++;
  return new Promise<Response>(() => {});
};

// Which rows Preact rendered: every ListCell diffed while counting, by its visible row.
let counting: Set<number> | null = null;
const prevDiffed = options.diffed;
options.diffed = (vnode) => {
  if (counting && vnode.type === ListCell) counting.add((vnode.props as unknown as { pos: number }).pos);
  prevDiffed?.(vnode);
};

/** The frame after now: the next animation frame, then the task after its paint. */
const frame = () => new Promise<void>((r) => requestAnimationFrame(() => setTimeout(r, 0)));
/** Pending renders (Preact renders from a microtask), then style and layout, forced; no wait for the display's beat. */
async function ready(): Promise<void> {
  for (let i = 0; i < 4; i++) await Promise.resolve();
  void document.body.offsetHeight;
}

function clear(): void {
  render(null, host);
  host.innerHTML = '';
  resetSaves();
}

function appeared(selector: string): Promise<void> {
  return new Promise((done) => {
    if (host.querySelector(selector)) return done();
    const watch = new MutationObserver(() => {
      if (!host.querySelector(selector)) return;
      watch.disconnect();
      done();
    });
    watch.observe(host, { childList: true, subtree: true });
  });
}

let opened = 0;
let mounted: TypedList | null = null;
/** Opens a list of `n` rows in the editor: ms from the read's answer to the frame after the grid is in. */
async function mountEditor(n: number): Promise<number> {
  clear();
  await frame();
  const { list, text } = listOf(n);
  fileText = text;
  const grid = appeared('.ls3-grid');
  render(<ListEditor key={++opened} path={`lists/bench-${opened}.md`} fallbackTitle="" back={() => {}} />, host);
  await grid;
  await frame();
  mounted = list;
  return performance.now() - answeredAt;
}

const esc = (s: string) => s.replace(/&/g, '&amp;').replace(/"/g, '&quot;').replace(/</g, '&lt;');

/** A cell as the grid draws it: its field when `fields`, else the box showing its text (the grid's cells but the active one). */
function cellHtml(column: ListColumn, value: string, fields: boolean): string {
  if (!fields && column.type !== 'checkbox') {
    if (column.type === 'select') {
      return `<div class="ls3-select ls3-shown" tabindex="0"><span class="ls3-select-text">${value === '' ? '—' : esc(value)}</span><svg class="ico" width="12" height="12"></svg></div>`;
    }
    const shown = column.type === 'date' ? dateShown(dateFieldValue(value)) : value;
    return `<div class="ls3-in ls3-shown" tabindex="0">${esc(shown)}</div>`;
  }
  switch (column.type) {
    case 'checkbox':
      return value === 'true'
        ? '<button type="button" class="ls3-check is-on" role="checkbox" aria-checked="true"><svg class="ico" width="14" height="14"></svg></button>'
        : '<button type="button" class="ls3-check" role="checkbox" aria-checked="false"></button>';
    case 'select': {
      const opts = column.options ?? [];
      const all = ['', ...opts, ...(value !== '' && !opts.includes(value) ? [value] : [])];
      return `<select class="ls3-select">${all.map((o) => `<option value="${esc(o)}"${o === value ? ' selected' : ''}>${o === '' ? '—' : esc(o)}</option>`).join('')}</select>`;
    }
    case 'date':
      return `<input class="ls3-in" type="date" value="${esc(dateFieldValue(value))}">`;
    default: {
      const numeric = column.type === 'number' || column.type === 'money';
      return `<input class="ls3-in" type="text" value="${esc(value)}"${numeric ? ' inputmode="decimal" style="text-align:right"' : ''}>`;
    }
  }
}

/**
 * The floor of a first paint: the same cells (as the grid draws all but the
 * active one, same classes and widths, header and totals) as one static table
 * string set by innerHTML; `plain` puts the cell texts alone in it, a second
 * reference; `fields` draws every cell's field (the commit floor's table).
 */
async function floorPaint(n: number, plain: boolean, fields = false): Promise<number> {
  clear();
  await frame();
  const { list } = listOf(n);
  const t0 = performance.now();
  const cols = list.columns;
  const label = totalsLabelColumn(cols);
  const parts: string[] = [
    `<div class="ls3-editor"><div class="ls3-gridwrap"><table class="ls3-grid" style="width:${40 + 170 * cols.length}px"><colgroup><col style="width:40px">`,
    cols.map(() => '<col style="width:170px">').join(''),
    '</colgroup><thead><tr><th class="ls3-corner">#</th>',
    cols.map((c) => `<th class="ls3-head" style="width:170px"><div class="ls3-head-top"><button type="button" class="ls3-head-name">${esc(c.name)}</button></div><div class="ls3-head-type">${COLUMN_TYPE_LABELS[c.type]}</div></th>`).join(''),
    '</tr></thead><tbody>',
  ];
  list.rows.forEach((cells, i) => {
    parts.push(`<tr><td class="ls3-rownum">${i + 1}</td>`);
    cols.forEach((c, k) => {
      const value = cells[k] ?? '';
      parts.push(`<td class="ls3-cell ls3-cell--${c.type}">${plain ? esc(value) : cellHtml(c, value, fields)}</td>`);
    });
    parts.push('</tr>');
  });
  parts.push('</tbody><tfoot><tr class="ls3-totals"><td class="ls3-rownum">Σ</td>');
  cols.forEach((c, i) => {
    const total = i === label ? 'Total' : c.type === 'money' ? formatMoneyTotal(sumColumn(list.rows, i)) : c.type === 'number' ? formatNumberTotal(sumColumn(list.rows, i)) : '';
    parts.push(`<td>${total}</td>`);
  });
  parts.push('</tr></tfoot></table></div></div>');
  host.innerHTML = parts.join('');
  await frame();
  return performance.now() - t0;
}

/**
 * The floor of a commit: in the static table of `floorPaint`, a field typed in
 * (not timed), then its blur timed to the frame after, with nothing rendered.
 */
async function floorCommits(n: number, count: number): Promise<number[]> {
  await floorPaint(n, false, true);
  const rows = host.querySelectorAll('tbody tr');
  const out: number[] = [];
  for (let i = 0; i < count; i++) {
    const field = rows[(i * 379 + 11) % rows.length].querySelectorAll<HTMLInputElement>('input')[i % 2 === 0 ? 0 : 1];
    field.focus();
    await frame();
    field.value += '1';
    await frame();
    const t0 = performance.now();
    field.blur();
    await frame();
    out.push(performance.now() - t0);
  }
  return out;
}

/** The read of the file text alone, which the editor's first paint includes. */
function parseMs(n: number): number {
  const { text } = listOf(n);
  const t0 = performance.now();
  parseTypedList(text, '');
  return performance.now() - t0;
}

interface Timed { ready: number[]; framed: number[]; shown: number[] }

/** Each text in turn put into the mounted editor's filter box, as one keystroke each. */
async function filterKeys(texts: string[]): Promise<Timed> {
  const input = host.querySelector<HTMLInputElement>('.ls3-filter input')!;
  const out: Timed = { ready: [], framed: [], shown: [] };
  for (const text of texts) {
    const t0 = performance.now();
    input.value = text;
    input.dispatchEvent(new Event('input', { bubbles: true }));
    await ready();
    out.ready.push(performance.now() - t0);
    await frame();
    out.framed.push(performance.now() - t0);
    out.shown.push(host.querySelectorAll('.ls3-grid tbody tr.ls3-row').length);
  }
  return out;
}

/** The floor of the filter keys: the same texts filtered over the mounted list's rows, no view. */
function filterFloor(texts: string[]): number[] {
  return texts.map((text) => {
    const t0 = performance.now();
    visibleRows(mounted!, text, null);
    return performance.now() - t0;
  });
}

/** A click on each column's name in turn in the mounted editor. */
async function sortClicks(columns: number[]): Promise<Timed> {
  const out: Timed = { ready: [], framed: [], shown: [] };
  for (const col of columns) {
    const name = host.querySelectorAll<HTMLButtonElement>('.ls3-head-name')[col];
    const t0 = performance.now();
    name.click();
    await ready();
    out.ready.push(performance.now() - t0);
    await frame();
    out.framed.push(performance.now() - t0);
    out.shown.push(host.querySelector('.ls3-sort-asc') ? 1 : host.querySelector('.ls3-sort-desc') ? -1 : 0);
  }
  return out;
}

/** The floor of the clicks: the same sort states over the mounted list's rows, no view. */
function sortFloor(columns: number[]): number[] {
  let sort: ListSort | null = null;
  return columns.map((col) => {
    sort = nextSort(sort, col);
    const t0 = performance.now();
    visibleRows(mounted!, '', sort);
    return performance.now() - t0;
  });
}

interface Commits { ready: number[]; framed: number[]; domRows: number[]; renderedRows: number[]; totalsChanged: number }

/**
 * `count` cell commits in the mounted editor, alternating a text and a number
 * column over rows spread through the grid: focus and type (not timed), then
 * the blur, timed to the frame after. Per commit, the body rows whose DOM
 * changed and the rows Preact rendered cells of.
 */
async function commits(count: number): Promise<Commits> {
  const out: Commits = { ready: [], framed: [], domRows: [], renderedRows: [], totalsChanged: 0 };
  const tbody = host.querySelector('.ls3-grid tbody')!;
  const tfoot = host.querySelector('.ls3-grid tfoot');
  const rowsShown = tbody.querySelectorAll('tr.ls3-row').length;
  for (let i = 0; i < count; i++) {
    // Among the drawn rows: the grid draws the ones in view.
    const pos = (i * 379 + 11) % rowsShown;
    const col = i % 2 === 0 ? 0 : 1;
    // The cell's box takes the focus and the cell draws its field in its place.
    host.querySelector<HTMLElement>(`[data-pos="${pos}"][data-col="${col}"]`)!.focus();
    await frame();
    const field = host.querySelector<HTMLInputElement>(`input[data-pos="${pos}"][data-col="${col}"]`)!;
    field.value = col === 0 ? `${field.value} ✓` : String(Number(field.value || 0) + 1);
    field.dispatchEvent(new Event('input', { bubbles: true }));
    await frame();

    const changed = new Set<Element>();
    let totals = false;
    const take = (records: MutationRecord[]) => {
      for (const r of records) {
        const at = r.target instanceof Element ? r.target : r.target.parentElement;
        if (tfoot?.contains(r.target)) totals = true;
        const row = at?.closest('tr');
        if (row && row.parentElement === tbody) changed.add(row);
      }
    };
    const watch = new MutationObserver(take);
    watch.observe(host, { subtree: true, attributes: true, childList: true, characterData: true });
    counting = new Set();
    const t0 = performance.now();
    field.blur();
    await ready();
    out.ready.push(performance.now() - t0);
    await frame();
    out.framed.push(performance.now() - t0);
    take(watch.takeRecords());
    watch.disconnect();
    out.domRows.push(changed.size);
    out.renderedRows.push(counting.size);
    counting = null;
    if (totals) out.totalsChanged++;
  }
  return out;
}

const bench = { mountEditor, floorPaint, floorCommits, parseMs, filterKeys, filterFloor, sortClicks, sortFloor, commits, io: () => ({ reads, writes }),
  /** The heights the mounted editor's drawn body rows have, which the grid takes as one. */
  rowHeights: () => [...new Set(Array.from(host.querySelectorAll<HTMLElement>('tr.ls3-row'), (r) => r.getBoundingClientRect().height))], clear };
export type ListsBench = typeof bench;
(window as unknown as { bench: ListsBench }).bench = bench;
(window as unknown as { benchReady: boolean }).benchReady = true;
