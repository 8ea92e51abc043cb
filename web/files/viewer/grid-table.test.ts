// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import { searchDocument, highlightHit, clearHits } from './doc-search';
import { copiedText, gridDocumentOptions } from './grid-document';
import { charWidths, columnWidths, GRID_ROW_HEIGHT, gridTable, MAX_COLUMN_WIDTH, sampleRows, type Cell } from './grid-table';

const texts = (table: HTMLTableElement) =>
  [...table.querySelectorAll('tr:not(.viewer-grid-spacer)')].map((tr) => [...tr.children].map((c) => c.textContent));

function bigRows(n: number): Cell[][] {
  return [['name', 'team'], ...Array.from({ length: n }, (_, i) => [`p${i}`, i % 100 === 7 ? 'needle crew' : 'crew'])];
}

/** Lays the grid out as if its body started at the top of the scroll element, scrolled to `top`. */
function scrolledTo(grid: ReturnType<typeof gridTable>, top: number, view = 560) {
  const body = grid.el.tBodies[0];
  const scroll = document.createElement('div');
  const rows = grid.rows.length - 1;
  scroll.getBoundingClientRect = () => ({ top: 0, height: view, bottom: view }) as DOMRect;
  body.getBoundingClientRect = () => ({ top: -top, height: rows * GRID_ROW_HEIGHT, bottom: rows * GRID_ROW_HEIGHT - top }) as DOMRect;
  grid.update(scroll);
}

const spacerRows = (table: HTMLTableElement) =>
  [...table.querySelectorAll<HTMLElement>('.viewer-grid-spacer td')].reduce((sum, td) => sum + parseFloat(td.style.height) / GRID_ROW_HEIGHT, 0);

describe('gridTable', () => {
  it('numbers the rows from 2 and is exactly as wide as its first row', () => {
    const grid = gridTable([['a', 'b', 'c'], [1, 2, 3, 4, 5], [6, null, undefined], [new Date(Date.UTC(2025, 0, 2)), true]]);
    expect(texts(grid.el)).toEqual([
      ['', 'a', 'b', 'c'],
      ['2', '1', '2', '3'],
      ['3', '6', '', ''],
      ['4', '2025-01-02T00:00:00.000Z', 'true', ''],
    ]);
    expect(grid.el.querySelectorAll('col')).toHaveLength(4);
    expect(texts(gridTable([]).el)).toEqual([['']]);
  });

  it('draws a window of a long table, the spacers standing for every other row as it scrolls', () => {
    const grid = gridTable(bigRows(10_000));
    const drawn = () => grid.el.querySelectorAll('tbody tr:not(.viewer-grid-spacer)').length;
    expect(drawn()).toBeLessThan(100);
    expect(texts(grid.el)[1]).toEqual(['2', 'p0', 'crew']);
    for (const top of [50_000, 50_300, 200_000, 279_000, 0]) {
      scrolledTo(grid, top);
      const { start, end } = grid.drawn;
      expect(start * GRID_ROW_HEIGHT).toBeLessThanOrEqual(top);
      expect(end * GRID_ROW_HEIGHT).toBeGreaterThanOrEqual(Math.min(top + 560, 10_000 * GRID_ROW_HEIGHT));
      expect(drawn() + spacerRows(grid.el)).toBe(10_000);
      expect(grid.el.querySelector(`tbody tr[data-row="${start + 1}"]`)?.firstElementChild?.textContent).toBe(String(start + 2));
      // Every drawn row shows its own data, whether drawn anew or turned from a row drawn before.
      const body = [...grid.el.tBodies[0].querySelectorAll<HTMLElement>('tr[data-row]')];
      expect(body.map((tr) => Number(tr.dataset.row))).toEqual(Array.from({ length: end - start }, (_, i) => start + 1 + i));
      expect(body.map((tr) => [...tr.children].map((c) => c.textContent).join())).toEqual(
        body.map((tr) => { const i = Number(tr.dataset.row) - 1; return [i + 2, `p${i}`, i % 100 === 7 ? 'needle crew' : 'crew'].join(); }),
      );
    }
    // Back at the top, only the spacer below is left.
    expect(grid.el.tBodies[0].firstElementChild?.getAttribute('data-row')).toBe('1');
    expect(grid.el.querySelectorAll('.viewer-grid-spacer')).toHaveLength(1);
  });

  it('takes rows as they come: the spacer grows, the columns and row numbers keep their widths, and the counts follow', async () => {
    const all = bigRows(5_000);
    const grid = gridTable(all.slice(0, 300), document, { growing: true, rowsHint: 10_000 });
    const widths = () => [...grid.el.querySelectorAll('col')].map((c) => c.style.width);
    const before = widths();
    // Room for "10000" in the row numbers, not for the 301 rows there are yet.
    expect(before[0]).toBe(`${Math.ceil(5 * 7.1 + 21)}px`);
    const drawn = () => grid.el.querySelectorAll('tbody tr:not(.viewer-grid-spacer)').length;
    expect(drawn() + spacerRows(grid.el)).toBe(299);
    let complete = false;
    void grid.complete.then(() => (complete = true));
    grid.append(all.slice(300, 4_000));
    grid.append(all.slice(4_000));
    expect([grid.rows.length, drawn() + spacerRows(grid.el), grid.el.getAttribute('aria-rowcount')]).toEqual([5_001, 5_000, '5001']);
    expect(widths()).toEqual(before);
    // Rows read ahead from all over the table widen the columns their text needs.
    const spread = gridTable(all.slice(0, 300), document, { growing: true, spread: [['p1', 'a team name wider than any so far']] });
    const spreadWidths = [...spread.el.querySelectorAll('col')].map((c) => c.style.width);
    expect([spreadWidths[1] === before[1], parseFloat(spreadWidths[2]) > parseFloat(before[2])]).toEqual([true, true]);
    await Promise.resolve();
    expect([complete, grid.ended]).toEqual([false, false]);
    grid.end();
    await grid.complete;
    grid.append([['late', 'row']]);
    expect(grid.rows.length).toBe(5_001);
    scrolledTo(grid, 4_990 * GRID_ROW_HEIGHT);
    const last = grid.el.querySelector('tbody tr[data-row="5000"]');
    expect([last?.getAttribute('aria-rowindex'), [...last!.children].map((c) => c.textContent)]).toEqual(['5001', ['5001', 'p4999', 'crew']]);
    expect(grid.text(5_000)).toBe('5001\tp4999\tcrew');

    // A table whose first rows come later (blank lines first) is drawn from them, and a short window fills as rows come.
    const late = gridTable([], document, { growing: true });
    late.append(all.slice(0, 3));
    expect(texts(late.el)).toEqual([['', 'name', 'team'], ['2', 'p0', 'crew'], ['3', 'p1', 'crew']]);
    late.append(all.slice(3, 200));
    expect(late.el.querySelectorAll('tbody tr:not(.viewer-grid-spacer)').length + spacerRows(late.el)).toBe(199);
    expect(late.drawn.end).toBeGreaterThan(2);
  });

  it('searches every row, marks hits as their rows are drawn and draws the row of the hit made active', () => {
    const content = document.createElement('div');
    const heading = document.createElement('h2');
    heading.textContent = 'Needle sheet';
    const grid = gridTable(bigRows(10_000));
    content.append(heading, grid.el);
    const hits = searchDocument(content, 'NEEDLE', undefined, [grid]);
    // The heading first, then one hit a hundred rows, in document order.
    expect(hits).toHaveLength(101);
    expect(hits.slice(0, 3).map((h) => [h.id, h.index, h.snippet])).toEqual([
      ['hit-0-0', 0, 'Needle sheet'], ['hit-0-1', 1, 'needle crew'], ['hit-0-2', 2, 'needle crew'],
    ]);
    expect([...content.querySelectorAll('mark')].map((m) => m.getAttribute('data-hit-id'))).toEqual(['hit-0-0', 'hit-0-1']);

    // Row 9,909 (p9907) is far below the window: made active, it is drawn with its mark.
    highlightHit(content, hits[100].id, [grid]);
    const active = content.querySelectorAll('mark.is-active');
    expect([...active].map((m) => [m.getAttribute('data-hit-id'), m.closest('tr')?.getAttribute('data-row')])).toEqual([['hit-0-100', '9908']]);
    highlightHit(content, hits[0].id, [grid]);
    expect([...content.querySelectorAll('mark.is-active')].map((m) => m.getAttribute('data-hit-id'))).toEqual(['hit-0-0']);

    clearHits(content, [grid]);
    expect(content.querySelectorAll('mark')).toHaveLength(0);
    expect(grid.el.querySelector('tr[data-row="9908"] td:nth-child(3)')?.childNodes).toHaveLength(1);
  });

  it('copies every row a selection reaches over, drawn or not, and leaves a copy within drawn rows to the page', () => {
    const grid = gridTable(bigRows(3_000));
    document.body.replaceChildren(grid.el);
    const range = document.createRange();
    range.setStart(grid.el.querySelector('tr[data-row="2"] td')!, 0);
    range.setEnd(grid.el.querySelector('tr[data-row="4"] td')!, 0);
    expect(copiedText(range, [grid])).toBeNull();
    range.setEndAfter(grid.el);
    const text = copiedText(range, [grid])!.split('\n');
    expect(text).toHaveLength(2_999);
    expect(text[0]).toBe('3\tp1\tcrew');
    expect(text[2_998]).toBe('3001\tp2999\tcrew');
    range.selectNodeContents(document.body);
    expect(copiedText(range, [grid])!.split('\n')[0]).toBe('\tname\tteam');
  });

  it.each([
    ['a scroll that takes its first row out', 1_000],
    ['a jump that fills its rows with others', 150_000],
  ])('copies a selection from the row it began in after %s', (_, top) => {
    const grid = gridTable(bigRows(10_000));
    const scroll = document.createElement('div');
    scroll.appendChild(grid.el);
    document.body.replaceChildren(scroll);
    const options = gridDocumentOptions(scroll, scroll, [grid], () => grid.text());
    const selection = document.getSelection()!;
    selection.removeAllRanges();
    document.dispatchEvent(new Event('selectstart'));
    const range = document.createRange();
    range.setStart(grid.el.querySelector('tr[data-row="2"] td:nth-child(2)')!.firstChild!, 1);
    range.setEnd(grid.el.querySelector('tr[data-row="4"] td')!, 0);
    selection.addRange(range);
    scrolledTo(grid, top);
    // The selection is carried on to a row drawn now, as a drag or a shift-click would.
    const last = grid.drawn.end;
    selection.extend(grid.el.querySelector(`tr[data-row="${last}"] td`)!, 0);
    const lines = copiedText(selection.getRangeAt(0), [grid])!.split('\n');
    expect([lines.length, lines[0], lines.at(-1)]).toEqual([last - 1, '3\tp1\tcrew', `${last + 1}\tp${last - 1}\tcrew`]);
    // A new selection forgets where the old one began.
    document.dispatchEvent(new Event('selectstart'));
    expect(grid.selectionLeft).toEqual({ start: null, end: null });
    options.cleanup!();
  });

  it('copies a selection that reaches over rows still to be read with every row, read at once where the data is at hand', () => {
    const all = bigRows(3_000);
    const grid = gridTable(all.slice(0, 500), document, { growing: true });
    const scroll = document.createElement('div');
    const content = document.createElement('div');
    content.appendChild(grid.el);
    scroll.appendChild(content);
    document.body.replaceChildren(scroll);
    let finished = 0;
    const options = gridDocumentOptions(scroll, content, [grid], () => grid.text(), {
      finish() {
        finished++;
        grid.append(all.slice(500));
        grid.end();
      },
      cancel() {},
    });
    const range = document.createRange();
    range.setStart(grid.el.querySelector('tr[data-row="2"] td')!, 0);
    range.setEndAfter(grid.el);
    document.getSelection()!.removeAllRanges();
    document.getSelection()!.addRange(range);
    const copied = new Map<string, string>();
    const copy = new Event('copy', { cancelable: true });
    Object.defineProperty(copy, 'clipboardData', { value: { setData: (type: string, text: string) => copied.set(type, text) } });
    document.dispatchEvent(copy);
    const lines = copied.get('text/plain')!.split('\n');
    expect([finished, copy.defaultPrevented, lines.length, lines[0], lines[2_998]]).toEqual([1, true, 2_999, '3\tp1\tcrew', '3001\tp2999\tcrew']);
    expect(options.whenRead!()).toBeNull();
    options.cleanup!();
  });

  it('measures column widths from a sample of the rows, within 44 to 340 pixels', () => {
    const rows: Cell[][] = [['id', 'note'], ...Array.from({ length: 5_000 }, (_, i) => [i, i === 4_000 ? 'x'.repeat(500) : 'short'])];
    const sample = sampleRows(rows.length);
    expect(sample).toHaveLength(200);
    expect(sample.slice(0, 3)).toEqual([0, 1, 2]);
    const measured: string[] = [];
    const widths = columnWidths(rows, (t) => {
      measured.push(t);
      return t.length * 7;
    });
    expect(widths[0]).toBe(4 * 7 + 21); // the row numbers: "5001", its padding and border
    expect(widths[2]).toBeLessThanOrEqual(MAX_COLUMN_WIDTH);
    expect(measured.length).toBeLessThan(500);
    expect(Math.max(...measured.map((t) => t.length))).toBeLessThanOrEqual(64);
  });

  it('measures each character once per weight and sums a text from them', () => {
    const asked: string[] = [];
    const measure = charWidths((ch, header) => {
      asked.push(`${header ? 'h' : 'b'}${ch}`);
      return (ch === 'W' ? 11 : 6) + (header ? 1 : 0);
    });
    expect(measure('WWa', false)).toBe(28);
    expect(measure('aWa', false)).toBe(23);
    expect(measure('Wa', true)).toBe(19);
    expect(measure('😀😀', false)).toBe(12);
    // With a limit, the sum stops once past it, measuring no further characters.
    expect(measure('aWxyz', false, 10)).toBe(17);
    expect(asked).toEqual(['bW', 'ba', 'hW', 'ha', 'b😀']);
  });

  it('cuts only a cell whose text is wider than its column, as drawn rows come and go', () => {
    const long = 'a note far longer than any sampled one';
    const rows: Cell[][] = [['id', 'note', 'memo'], ...Array.from({ length: 5_000 }, (_, i) => [i, i === 3_999 ? long : 'short', ''])];
    expect(sampleRows(rows.length)).not.toContain(4_000);
    rows[3] = [2, 'short', 'x'.repeat(80)]; // sampled, but wider than a column is drawn
    const grid = gridTable(rows);
    const cut = () => [...grid.el.querySelectorAll('.viewer-grid-cut')].map((td) => [td.closest('tr')?.getAttribute('data-row'), td.textContent]);
    expect(cut()).toEqual([['3', 'x'.repeat(80)]]);
    scrolledTo(grid, 3_990 * GRID_ROW_HEIGHT);
    expect(cut()).toEqual([['4000', long]]);
    expect(grid.el.querySelector('tr[data-row="3999"] td:nth-child(3)')?.className).toBe('');
  });
});
