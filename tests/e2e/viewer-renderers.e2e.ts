// The viewer's controller and renderers in the built page against the local
// service: every kind of document opened from the vault, searched, zoomed and
// closed, the libraries loaded only when a renderer first needs them, and the
// Office conversion posted on the service's own origin.
import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { buildPage, startFakeService, waitFor, withProbe } from './harness';
import { openWorkspace, useRig } from './workspace-root-helpers';
import { routeModules } from '../fake-service/routes/index.mjs';
import { pageOrigin } from '../fake-service/page-origin.mjs';
import * as fx from '../fake-service/viewer-fixtures.mjs';
import * as XLSX from '@e965/xlsx';
import { needlePages, writePdf } from '../fake-service/pdf-writer.mjs';

const rig = useRig();

function put(vault: Record<string, { content: Buffer; modified: string }>, path: string, body: Buffer | string): void {
  vault[path] = { content: Buffer.isBuffer(body) ? body : Buffer.from(body, 'utf8'), modified: new Date().toISOString() };
}
const vault = () => rig.svc.data.vault.org_northwind;

type Opened = { phase: string; error?: string; pageCount?: number; zoom: number; phases: string[]; statuses: string[] };
const open = (page: Page, path: string, zoom?: number) =>
  withProbe(page, (p, a) => p.viewer.open(a.path, a.path, a.zoom ?? undefined), { path, zoom: zoom ?? null }) as Promise<Opened>;
/** Runs a controller method in the page: `call(page, path, 'search', 'needle')`. */
const call = <T = unknown>(page: Page, path: string, method: string, ...args: unknown[]) =>
  withProbe(page, (p, a) => p.viewer.controller(a.path)[a.method](...a.args), { path, method, args }) as Promise<T>;
const marks = (page: Page) =>
  page.$$eval('#viewer-test-host mark.viewer-hit', (ms) => ms.map((m) => [m.getAttribute('data-hit-id'), m.textContent]));

const MD = [
  '# Field notes',
  '',
  'A needle, a needle and one more needle.',
  '',
  'The hay**stack** stands in the field.',
  '',
  '## Same',
  '',
  '## Same',
  '',
  '## !!!',
  '',
  '<b>raw html</b> stays text',
  '',
  '```ts',
  'const answer: number = 42;',
  '```',
  '',
].join('\n');

describe('in-document search and outlines', () => {
  it('marks each match in document order with its snippet, finds nothing across formatting, and clears on blank text', async () => {
    put(vault(), 'v/notes.md', MD);
    const page = await openWorkspace(rig);
    expect((await open(page, 'v/notes.md')).phase).toBe('ready');
    const hits = await call<Array<Record<string, unknown>>>(page, 'v/notes.md', 'search', 'NEEDLE');
    expect(hits).toEqual([0, 1, 2].map((i) => ({ id: `hit-0-${i}`, index: i, snippet: 'A needle, a needle and one more needle.' })));
    expect(await marks(page)).toEqual([['hit-0-0', 'needle'], ['hit-0-1', 'needle'], ['hit-0-2', 'needle']]);
    expect(await page.$$eval('mark.viewer-hit', (ms) => ms.map((m) => m.getAttribute('data-hit-index')))).toEqual(['0', '1', '2']);

    await call(page, 'v/notes.md', 'highlight', 'hit-0-1');
    expect(await page.$$eval('mark.viewer-hit.is-active', (ms) => ms.map((m) => m.getAttribute('data-hit-id')))).toEqual(['hit-0-1']);

    expect(await call(page, 'v/notes.md', 'search', 'haystack')).toEqual([]);
    expect(await call(page, 'v/notes.md', 'search', 'needle')).toHaveLength(3);
    expect(await call(page, 'v/notes.md', 'search', '   ')).toEqual([]);
    expect(await marks(page)).toEqual([]);
    // The marks went and the paragraph is one text node again.
    expect(await page.$eval('.viewer-md p', (p) => p.childNodes.length)).toBe(1);

    const outline = await call<Array<{ title: string; anchor: string; level: number; children: Array<{ anchor: string; title: string }> }>>(page, 'v/notes.md', 'getOutline');
    expect(outline).toHaveLength(1);
    expect(outline[0]).toMatchObject({ title: 'Field notes', level: 0, anchor: 'sec-0-field-notes' });
    expect(outline[0].children.map((c) => [c.anchor, c.title])).toEqual([['sec-1-same', 'Same'], ['sec-2-same', 'Same'], ['sec-3-h', '!!!']]);
    expect(await page.$$eval('.viewer-md h2', (hs) => hs.map((h) => h.id))).toEqual(['sec-1-same', 'sec-2-same', 'sec-3-h']);
    await page.close();
  });

  it('renders markdown with raw HTML as text, a highlighted fence, and a raw view of the untouched source', async () => {
    put(vault(), 'v/notes.md', MD);
    const page = await openWorkspace(rig);
    await open(page, 'v/notes.md');
    expect(await page.$$eval('.viewer-md b', (b) => b.length)).toBe(0);
    expect(await page.$eval('.viewer-md', (e) => e.textContent)).toContain('<b>raw html</b> stays text');
    expect(await page.$eval('.viewer-md pre.hljs > code .hljs-keyword', (e) => e.textContent)).toBe('const');
    expect(await call(page, 'v/notes.md', 'getCapabilities')).toEqual({ pages: false, zoom: true, raw: true, outline: true, search: true });

    expect(await call(page, 'v/notes.md', 'toggleRaw')).toBe(true);
    expect(await page.$eval('.viewer-raw', (e) => [(e as HTMLElement).hidden, e.textContent])).toEqual([false, MD]);
    expect(await page.$eval('.viewer-md', (e) => (e as HTMLElement).hidden)).toBe(true);
    // Search follows the shown view: the source has "**stack**" as plain text.
    expect(await call(page, 'v/notes.md', 'search', 'hay**stack')).toHaveLength(1);
    expect(await call(page, 'v/notes.md', 'getVisibleText')).toBe(MD.trim());
    expect(await call(page, 'v/notes.md', 'toggleRaw')).toBe(false);
    await page.close();
  });
});

describe('front matter', () => {
  it('shows a leading front-matter block as a table of its keys above the document, outside the outline; the raw view keeps the file', async () => {
    const note = '---\ntitle: Welcome to the Northwind vault\ntags: [onboarding, handbook]\nicon: "<b>x</b>"\n---\n# Welcome to the Northwind vault\n\nStart here.\n';
    const notFront = '---\njust a line\n\n---\n\n# Heading\n';
    put(vault(), 'v/welcome.md', note);
    put(vault(), 'v/rules.md', notFront);
    const page = await openWorkspace(rig);
    await open(page, 'v/welcome.md');
    const shown = await page.$eval('.viewer-md', (md) => ({
      first: md.firstElementChild!.className,
      rows: [...md.querySelectorAll('.viewer-frontmatter tr')].map((r) => [...r.children].map((c) => c.textContent)),
      rules: md.querySelectorAll('hr').length,
      headings: [...md.querySelectorAll('h1, h2')].map((h) => h.textContent),
      bold: md.querySelectorAll('.viewer-frontmatter b').length,
    }));
    expect(shown).toEqual({
      first: 'viewer-frontmatter',
      rows: [['title', 'Welcome to the Northwind vault'], ['tags', 'onboarding, handbook'], ['icon', '<b>x</b>']],
      rules: 0,
      headings: ['Welcome to the Northwind vault'],
      bold: 0,
    });
    const outline = await call<Array<{ title: string; level: number }>>(page, 'v/welcome.md', 'getOutline');
    expect(outline.map((o) => [o.title, o.level])).toEqual([['Welcome to the Northwind vault', 0]]);
    expect(await call(page, 'v/welcome.md', 'toggleRaw')).toBe(true);
    expect(await page.$eval('.viewer-raw', (e) => e.textContent)).toBe(note);

    // Lines between rules that are not key lines stay the document's own.
    await open(page, 'v/rules.md');
    const rulesDoc = await page.$$eval('.viewer-md', (mds) => mds.filter((md) => md.textContent!.includes('just a line')).map((md) => [...md.children].map((e) => e.tagName)));
    expect(rulesDoc).toEqual([['HR', 'P', 'HR', 'H1']]);
    await page.close();
  });
});

describe('PDF', () => {
  it('draws three pages with text layers, reads the outline, and searches with pages', async () => {
    put(vault(), 'v/outlined.pdf', fx.outlinedPdf(3));
    const page = await openWorkspace(rig);
    const state = await open(page, 'v/outlined.pdf');
    expect(state).toMatchObject({ phase: 'ready', pageCount: 3, zoom: 1 });
    // Ready once the first page is drawn; the others are drawn as they come near the view.
    expect(state.statuses).toEqual(['Loading…', 'Parsing PDF…', 'Rendering page 1/3…']);
    expect(await page.$$eval('.viewer-pdf-page', (ps) => ps.map((p) => [p.getAttribute('data-page'), (p as HTMLElement).style.width]))).toEqual([
      ['1', '595px'], ['2', '595px'], ['3', '595px'],
    ]);
    // All three are near the view: each gets its canvas and text layer after the document shows.
    await page.waitForFunction(() => document.querySelectorAll('.viewer-pdf-page > .textLayer.viewer-pdf-text').length === 3, null, { timeout: 15_000 });

    const outline = await call<Array<{ id: string; title: string; page?: number; level: number }>>(page, 'v/outlined.pdf', 'getOutline');
    expect(outline.map((o) => [o.title, o.page ?? null, o.level])).toEqual([['Intro', 1, 0], ['Named', 2, 0], ['Broken', null, 0]]);
    expect(outline.every((o, i) => new RegExp(`^pdf-out-${i}-0-[0-9a-z]{5}$`).test(o.id))).toBe(true);

    const hits = await call<Array<{ id: string; page: number }>>(page, 'v/outlined.pdf', 'search', 'needle');
    expect(hits.map((h) => [h.id, h.page])).toEqual([
      ['hit-1-0', 1], ['hit-1-1', 1], ['hit-2-2', 2], ['hit-2-3', 2], ['hit-3-4', 3], ['hit-3-5', 3],
    ]);
    expect(await withProbe(page, (p) => p.viewer.canvasDrawn())).toBe(true);

    // Two zooms while the first re-render still runs: one set of pages, at the last zoom, and no old marks.
    await withProbe(page, (p) => {
      const c = p.viewer.controller('v/outlined.pdf');
      c.setZoom(1.1);
      c.setZoom(1.2);
    });
    expect(await call(page, 'v/outlined.pdf', 'getZoom')).toBe(1.2);
    expect(await call(page, 'v/outlined.pdf', 'search', '')).toEqual([]);
    expect(await page.$$eval('.viewer-pdf-page', (ps) => ps.map((p) => (p as HTMLElement).style.width))).toEqual(['714px', '714px', '714px']);
    expect(await marks(page)).toEqual([]);
    expect(await call(page, 'v/outlined.pdf', 'search', 'line 7 needle')).toHaveLength(3);
    await page.close();
  });

  it('turns the outline off without one, fails on a corrupt file, keeps the caller\'s bytes and caps a canvas at zoom 6', async () => {
    put(vault(), 'v/plain.pdf', fx.plainPdf(2));
    put(vault(), 'v/corrupt.pdf', fx.corruptPdf());
    const page = await openWorkspace(rig);
    expect((await open(page, 'v/plain.pdf')).phase).toBe('ready');
    expect(await call(page, 'v/plain.pdf', 'getCapabilities')).toEqual({ pages: true, zoom: true, raw: false, outline: false, search: true });
    const corrupt = await open(page, 'v/corrupt.pdf');
    expect(corrupt.phase).toBe('error');
    expect(corrupt.error).toBeTruthy();

    const kept = await withProbe(page, async (p, bytes: number[]) => {
      const input = new Uint8Array(bytes);
      const before = input.byteLength;
      const entry = p.viewer.core.RendererRegistry.renderers[0];
      const container = document.createElement('div');
      p.viewer.host().appendChild(container);
      const h = await p.viewer.core.RendererRegistry.mount(entry, {
        container, bytes: input, path: 'x.pdf', ext: 'pdf', zoom: 6, loadBytes: async () => new Uint8Array(), onStatus: () => {},
      });
      await h.search('');
      await p.viewer.canvasDrawn(container);
      const canvas = container.querySelector('canvas')!;
      const out = { before, after: input.byteLength, first: input[0], pixels: canvas.width * canvas.height, css: getComputedStyle(canvas).width };
      h.destroy();
      container.remove();
      return out;
    }, [...fx.plainPdf(1)]);
    expect(kept).toMatchObject({ before: kept.after, first: 37, css: `${Math.floor(595 * 6)}px` });
    expect(kept.pixels).toBeGreaterThan(0);
    expect(kept.pixels).toBeLessThanOrEqual(16_777_216);
    await page.close();
  });
});

describe('long documents', () => {
  const shown = '#viewer-test-host > .viewer-canvas:not([hidden])';
  /** Whether the active hit is a mark inside `within` (a selector in the shown canvas) and inside its scroll view. */
  const activeInView = (page: Page, within: string, scroller: string) =>
    page.waitForFunction(
      ([w, s]) => {
        const mark = document.querySelector(`${w} mark.viewer-hit.is-active`);
        const view = mark?.closest(s)?.getBoundingClientRect();
        const box = mark?.getBoundingClientRect();
        return !!view && !!box && box.top >= view.top && box.bottom <= view.bottom;
      },
      [within, scroller] as const,
      { timeout: 15_000 },
    );

  it('draws a table of 20,000 rows a window at a time and still searches, shows and reads every row', async () => {
    const lines = ['id,name,team', ...Array.from({ length: 20_000 }, (_, i) => `${i},p${i},${i === 19_990 ? 'needle crew' : 'crew'}`)];
    put(vault(), 'v/long.csv', lines.join('\n'));
    const page = await openWorkspace(rig);
    expect((await open(page, 'v/long.csv')).phase).toBe('ready');
    const drawn = await page.$$eval(`${shown} table.viewer-grid tbody tr:not(.viewer-grid-spacer)`, (trs) => trs.length);
    expect(drawn).toBeGreaterThan(10);
    expect(drawn).toBeLessThan(200);
    expect(await page.$eval(`${shown} .viewer-scroll`, (s) => s.scrollHeight)).toBeGreaterThan(20_000 * 28);

    // Scrolled half-way, the rows there are drawn.
    await page.$eval(`${shown} .viewer-scroll`, (s) => void (s.scrollTop = 10_000 * 28));
    await page.waitForSelector(`${shown} tr[data-row="10000"]`, { timeout: 15_000 });
    // The lines the table draws under its rows fall on the last pixels of every drawn cell (its right edge and its row's
    // bottom), one for each drawn row, and the columns' lines reach from the first drawn row's top to the last one's bottom.
    const ground = await page.$eval(`${shown} table.viewer-grid`, (table) => {
      const style = getComputedStyle(table);
      const box = table.getBoundingClientRect();
      const left = box.left + parseFloat(style.borderLeftWidth);
      const top = box.top + parseFloat(style.borderTopWidth);
      const sizes = style.backgroundSize.split(', ').map((s) => s.split(' ').map(parseFloat));
      const layers = style.backgroundPosition.split(', ').map((p, i) => {
        const [x, y] = p.split(' ').map(parseFloat);
        return { x, y, width: sizes[i][0], height: sizes[i][1] };
      });
      const columns = layers.filter((l) => l.width === 1);
      const lines = layers.filter((l) => l.height === 1);
      const near = (a: number, b: number) => Math.abs(a - b) < 0.01;
      const rows = [...table.querySelectorAll('tbody tr[data-row]')];
      const misplaced = rows.flatMap((tr) => {
        const bottom = tr.getBoundingClientRect().bottom - top;
        const cells = [...tr.children].filter((td) => !columns.some((l) => near(l.x, td.getBoundingClientRect().right - left - 1)));
        return lines.some((l) => near(l.y, bottom - 1)) && !cells.length ? [] : [[(tr as HTMLElement).dataset.row, bottom, cells.length]];
      });
      const from = rows[0].getBoundingClientRect().top - top;
      const to = rows[rows.length - 1].getBoundingClientRect().bottom - top;
      return { misplaced, lines: lines.length - rows.length, spans: columns.filter((l) => !near(l.y, from) || !near(l.y + l.height, to)).length };
    });
    expect(ground).toEqual({ misplaced: [], lines: 0, spans: 0 });

    const hits = await call<Array<{ id: string; snippet: string }>>(page, 'v/long.csv', 'search', 'needle');
    expect(hits.map((h) => h.snippet)).toEqual(['needle crew']);
    await call(page, 'v/long.csv', 'highlight', hits[0].id);
    await activeInView(page, `${shown} tr[data-row="19991"]`, '.viewer-scroll');
    const text = await call<string>(page, 'v/long.csv', 'getVisibleText');
    expect(text.split('\n')).toHaveLength(20_001);
    expect(text.endsWith('20001\t19999\tp19999\tcrew')).toBe(true);
    await page.close();
  });

  it('shows a large CSV\'s first rows before the rest is read, and its search then finds the last row', async () => {
    const count = 120_000;
    const lines = ['id,name,team', ...Array.from({ length: count }, (_, i) => `${i},p${i},${i === count - 1 ? 'needle crew' : 'crew'}`)];
    put(vault(), 'v/huge.csv', lines.join('\n'));
    const page = await openWorkspace(rig);
    // The reading is held once the first rows are drawn.
    await withProbe(page, (p) => void ((window as unknown as { __release: () => void }).__release = p.viewer.holdSteps()));
    expect((await open(page, 'v/huge.csv')).phase).toBe('ready');
    const table = `${shown} table.viewer-grid`;
    const known = await page.$eval(table, (t) => Number(t.getAttribute('aria-rowcount')));
    expect(known).toBeGreaterThan(100);
    expect(known).toBeLessThan(count / 10);
    expect(await page.$eval(`${table} tbody tr[data-row="1"]`, (tr) => [...tr.children].map((c) => c.textContent))).toEqual(['2', '0', 'p0', 'crew']);
    const rowNumbers = await page.$eval(`${table} col`, (c) => (c as HTMLElement).style.width);

    // A search while the rest is held answers once every row is in, with the hit of the last row.
    const searched = call<Array<{ id: string; snippet: string }>>(page, 'v/huge.csv', 'search', 'needle');
    await page.evaluate(() => (window as unknown as { __release: () => void }).__release());
    const hits = await searched;
    expect(hits.map((h) => h.snippet)).toEqual(['needle crew']);
    expect(await page.$eval(table, (t) => t.getAttribute('aria-rowcount'))).toBe(String(count + 1));
    expect(await page.$eval(`${table} col`, (c) => (c as HTMLElement).style.width)).toBe(rowNumbers);
    await call(page, 'v/huge.csv', 'highlight', hits[0].id);
    await activeInView(page, `${shown} tr[data-row="${count}"]`, '.viewer-scroll');
    expect(await page.$eval(`${shown} tr[data-row="${count}"]`, (tr) => [...tr.children].map((c) => c.textContent))).toEqual([String(count + 1), String(count - 1), `p${count - 1}`, 'needle crew']);
    await page.close();
  });

  it('reads every row of long sheets in xlsx, xls and ods, padding a title to the widest row, and fails on a broken file', async () => {
    const long: unknown[][] = [['Quarterly figures'], ['id', 'name', 'team'], ...Array.from({ length: 1_500 }, (_, i) => [i, `p${i}`, i === 1_499 ? 'needle crew' : 'crew'])];
    // A blank row, and the widest row far below the first screen.
    long.splice(700, 0, []);
    long[1_200] = [...long[1_200], 'extra', 'wide'];
    const sheets: Array<[string, unknown[][]]> = [['Long', long], ['Short', [['name'], ['needle two']]]];
    for (const type of ['xlsx', 'xls', 'ods'] as const) put(vault(), `v/long.${type}`, fx.spreadsheet(sheets, type));
    const broken = fx.spreadsheet(sheets).subarray(0, 400);
    put(vault(), 'v/broken.xlsx', broken);
    const page = await openWorkspace(rig);
    for (const path of ['v/long.xlsx', 'v/long.xls', 'v/long.ods']) {
      expect((await open(page, path)).phase).toBe('ready');
      expect(await page.$$eval(`${shown} thead tr`, (trs) => trs.map((tr) => [...tr.children].map((c) => c.textContent)))).toEqual([
        ['', 'Quarterly figures', '', '', '', ''], ['', 'name'],
      ]);
      const hits = await call<Array<{ snippet: string }>>(page, path, 'search', 'needle');
      expect([path, hits.map((h) => h.snippet)]).toEqual([path, ['needle crew', 'needle two']]);
      const text = (await call<string>(page, path, 'getVisibleText')).split('\n');
      // The sheet's name, its title, the header and 1,500 rows (the blank one left out); a blank line; the second sheet.
      expect([path, text.length, text[1_502], text.slice(1_503)]).toEqual([
        path, 1_507, '1502\t1499\tp1499\tneedle crew\t\t', ['', 'Short', '\tname', '2\tneedle two'],
      ]);
      expect(text.find((l) => l.includes('extra'))).toBe('1200\t1197\tp1197\tcrew\textra\twide');
    }
    let expected = '';
    try {
      XLSX.read(new Uint8Array(broken), { type: 'array' });
    } catch (err) {
      expected = (err as Error).message;
    }
    expect(expected).toBeTruthy();
    expect(await open(page, 'v/broken.xlsx')).toMatchObject({ phase: 'error', error: expected });
    await page.close();
  });

  it('shows a PDF once its first page is drawn, lays out the rest, and finds and shows text on a page not drawn yet', async () => {
    const pages = Array.from({ length: 40 }, (_, p) => [`Page ${p + 1} opening line`, p === 39 ? 'the needle at the end' : 'plain text']);
    put(vault(), 'v/long.pdf', writePdf({ pages }));
    const page = await openWorkspace(rig);
    const state = await open(page, 'v/long.pdf');
    expect(state).toMatchObject({ phase: 'ready', pageCount: 40 });
    expect(await page.$$eval(`${shown} .viewer-pdf-page`, (ps) => ps.length)).toBe(40);
    expect(await page.$eval(`${shown} .viewer-pdf-page[data-page="1"]`, (p) => p.classList.contains('is-drawn'))).toBe(true);
    const last = `${shown} .viewer-pdf-page[data-page="40"]`;
    // A page far from the view is an empty box of its size.
    expect(await page.$eval(last, (p) => [p.classList.contains('is-drawn'), p.childElementCount, (p as HTMLElement).style.height])).toEqual([false, 0, '842px']);

    const hits = await call<Array<{ id: string; page: number; snippet: string }>>(page, 'v/long.pdf', 'search', 'needle');
    expect(hits.map((h) => [h.id, h.page, h.snippet])).toEqual([['hit-40-0', 40, 'the needle at the end']]);
    await withProbe(page, (p, a) => {
      const c = p.viewer.controller(a.path);
      void c.gotoPage(40);
      c.highlight(a.id);
    }, { path: 'v/long.pdf', id: hits[0].id });
    await activeInView(page, last, '.viewer-pdf');
    expect(await page.$eval(last, (p) => p.classList.contains('is-drawn'))).toBe(true);
    expect(await call<string>(page, 'v/long.pdf', 'getVisibleText')).toContain('Page 40 opening line');
    await page.close();
  });

  it('shows a long PDF with its first pages laid out and one box of the others\' height for them, and goes at once to a page past them', async () => {
    const count = 150;
    put(vault(), 'v/longer.pdf', writePdf({ pages: needlePages(count, { lines: 2, every: 2 }), treeKids: 16 }));
    const page = await openWorkspace(rig);
    // Read in the task that shows the document, and the last page asked for in it.
    const atReady = await withProbe(page, async (p, a) => {
      const state = await p.viewer.open(a.path, a.path);
      const scroller = document.querySelector(`${a.shown} .viewer-pdf`)!;
      const boxes = scroller.querySelectorAll('.viewer-pdf-page').length;
      const height = scroller.scrollHeight;
      p.viewer.controller(a.path).gotoPage(a.count);
      return { phase: state.phase, boxes, height, afterGoto: scroller.querySelectorAll('.viewer-pdf-page').length };
    }, { path: 'v/longer.pdf', shown, count });
    expect(atReady).toMatchObject({ phase: 'ready', afterGoto: count });
    expect(atReady.boxes).toBeLessThan(count);
    await page.waitForSelector(`${shown} .viewer-pdf-page[data-page="${count}"].is-drawn`, { timeout: 15_000 });
    // Every box made, the document is as tall as it was with the stand-in.
    expect(await page.$eval(`${shown} .viewer-pdf`, (s) => [s.scrollHeight, s.querySelectorAll('.viewer-pdf-rest').length])).toEqual([atReady.height, 0]);
    await page.close();
  });

  it('finds the pages of a long outline after the document shows: a section asked for at once is gone to, and every item gets its page', async () => {
    const count = 100;
    const outline = Array.from({ length: count }, (_, i) => ({ title: `Chapter ${i + 1}`, page: i + 1 }));
    put(vault(), 'v/chapters.pdf', writePdf({ pages: needlePages(count, { lines: 2, every: 2 }), treeKids: 16, outline }));
    const page = await openWorkspace(rig);
    const phase = await withProbe(page, async (p, a) => {
      const state = await p.viewer.open(a.path, a.path);
      p.viewer.controller(a.path).gotoSection(`Chapter ${a.count}`);
      return state.phase;
    }, { path: 'v/chapters.pdf', count });
    expect(phase).toBe('ready');
    await page.waitForSelector(`${shown} .viewer-pdf-page[data-page="${count}"].is-drawn`, { timeout: 15_000 });
    const pages = () => call<Array<{ title: string; page?: number }>>(page, 'v/chapters.pdf', 'getOutline').then((items) => items.map((i) => [i.title, i.page]));
    const all = outline.map((o) => [o.title, o.page]);
    await waitFor(async () => JSON.stringify(await pages()) === JSON.stringify(all), 15_000, 'every outline item with its page');
    await page.close();
  });
});

describe('Word, spreadsheets, CSV, HTML, code and images', () => {
  it('shows a Word file, finds its text but not across a bold run, outlines its headings and tames its links', async () => {
    put(vault(), 'v/report.docx', await fx.wordDocument());
    const page = await openWorkspace(rig);
    expect((await open(page, 'v/report.docx')).phase).toBe('ready');
    expect(await page.isVisible('.viewer-doc.docx-wrapper section.docx')).toBe(true);
    expect(await call(page, 'v/report.docx', 'search', 'needle')).toHaveLength(3);
    expect(await call(page, 'v/report.docx', 'search', 'haystack')).toEqual([]);
    const outline = await call<Array<{ title: string; level: number; children: Array<{ title: string; level: number }> }>>(page, 'v/report.docx', 'getOutline');
    expect(outline.map((o) => [o.title, o.level, o.children.map((c) => [c.title, c.level])])).toEqual([['Quarterly report', 0, [['Details', 1]]]]);
    expect(await call(page, 'v/report.docx', 'getVisibleText')).toContain('The haystack stands in the field.');
    const links = await page.$$eval('.docx-wrapper a', (as) => as.map((a) => [a.textContent, a.getAttribute('href'), a.getAttribute('target')]));
    expect(links).toEqual([['the web page', 'https://example.org/report', '_blank'], ['a script link', null, null]]);
    // The document's style sheet reaches only the document: every selector starts at its container.
    const scope = await page.$eval('.viewer-doc.docx-wrapper', (d) => [...d.classList].find((c) => /^plx-doc-\d+$/.test(c)));
    const selectors = await page.$$eval('.viewer-doc-scroll > style', (ss) =>
      ss.flatMap((s) => [...((s as HTMLStyleElement).sheet?.cssRules ?? [])].map((r) => (r as CSSStyleRule).selectorText ?? '')),
    );
    expect(selectors.length).toBeGreaterThan(0);
    const starts = [`.${scope}`, `:where(.${scope})`];
    expect(selectors.filter((sel) => sel && sel.split(', ').some((one) => !starts.some((s) => one.startsWith(s))))).toEqual([]);
    await page.close();
  });

  it('shows one section a sheet for xlsx, xls and ods, leaves blank rows out and hides no column under a title', async () => {
    put(vault(), 'v/book.xlsx', fx.spreadsheet());
    put(vault(), 'v/book.xls', fx.spreadsheet(undefined, 'xls'));
    put(vault(), 'v/book.ods', fx.spreadsheet(undefined, 'ods'));
    put(vault(), 'v/titled.xlsx', fx.spreadsheet(fx.TITLED_SHEETS));
    const page = await openWorkspace(rig);
    for (const path of ['v/book.xlsx', 'v/book.xls', 'v/book.ods']) {
      expect((await open(page, path)).phase).toBe('ready');
      const shown = await page.$$eval(`#viewer-test-host > .viewer-canvas:not([hidden]) .viewer-sheet-section`, (ss) =>
        ss.map((s) => ({
          name: s.querySelector('h2')!.textContent,
          rows: [...s.querySelectorAll('tbody tr')].map((tr) => [...tr.children].map((td) => td.textContent)),
        })),
      );
      expect([path, shown]).toEqual([path, [
        { name: 'Budget', rows: [['2', 'Design', 'Q3', '18000'], ['3', 'Hosting', 'Q3', '4200']] },
        { name: 'People', rows: [['2', 'Mira', 'owner'], ['3', 'Jon', 'editor']] },
      ]]);
      const outline = await call<Array<{ title: string; level: number }>>(page, path, 'getOutline');
      expect(outline.map((o) => [o.title, o.level])).toEqual([['Budget', 1], ['People', 1]]);
    }
    await open(page, 'v/titled.xlsx');
    expect(await page.$$eval('#viewer-test-host > .viewer-canvas:not([hidden]) tbody tr:nth-child(2) td', (tds) => tds.map((t) => t.textContent))).toEqual(['3', 'North', '1', '2', '3']);
    await page.close();
  });

  it('shows a CSV as wide as its header and parses tab-separated files', async () => {
    put(vault(), 'v/wide.csv', 'a,b,c\n1,2,3,4,5\n\n6,7\n');
    put(vault(), 'v/tabs.tsv', 'name\trole\nMira\towner\n');
    const page = await openWorkspace(rig);
    await open(page, 'v/wide.csv');
    const grid = (p: string) =>
      page.$$eval(`#viewer-test-host > .viewer-canvas:not([hidden]) table.viewer-grid tr`, (trs) => trs.map((tr) => [...tr.children].map((c) => c.textContent)), p);
    expect(await grid('v/wide.csv')).toEqual([['', 'a', 'b', 'c'], ['2', '1', '2', '3'], ['3', '6', '7', '']]);
    await open(page, 'v/tabs.tsv');
    expect(await grid('v/tabs.tsv')).toEqual([['', 'name', 'role'], ['2', 'Mira', 'owner']]);
    await page.close();
  });

  it('shows an HTML file in a frame where nothing runs, and searches its text', async () => {
    put(vault(), 'v/page.html', '<h1>Welcome</h1><p>a needle here</p><script>parent.__pwned = 1</script><img src="x" onerror="parent.__pwned = 2">');
    const page = await openWorkspace(rig);
    expect((await open(page, 'v/page.html')).phase).toBe('ready');
    expect(await page.$eval('iframe.viewer-html-frame', (f) => f.getAttribute('sandbox'))).toBe('allow-same-origin');
    expect(await call(page, 'v/page.html', 'search', 'needle')).toHaveLength(1);
    expect(await call(page, 'v/page.html', 'getOutline')).toMatchObject([{ title: 'Welcome', level: 0 }]);
    expect(await page.evaluate(() => (window as unknown as { __pwned?: number }).__pwned ?? null)).toBe(null);
    const frameHtml = await page.$eval('iframe.viewer-html-frame', (f) => (f as HTMLIFrameElement).contentDocument!.body.innerHTML);
    expect(frameHtml).not.toMatch(/script|onerror/);
    await page.close();
  });

  it('re-indents valid JSON, keeps broken JSON as it is, leaves a large unknown file plain, and releases an image on close', async () => {
    put(vault(), 'v/ok.json', '{"a":[1,2]}');
    put(vault(), 'v/broken.json', '{"a": [1,');
    put(vault(), 'v/big.dat', 'function f() { return 1; }\n'.repeat(12_000));
    put(vault(), 'v/pic.png', fx.IMAGES.png);
    const page = await openWorkspace(rig);
    const pre = (p: string) => page.$eval('#viewer-test-host > .viewer-canvas:not([hidden]) .viewer-code pre.hljs', (e) => [e.textContent, e.querySelectorAll('span').length], p);
    await open(page, 'v/ok.json');
    const ok = await pre('v/ok.json');
    expect(ok[0]).toBe('{\n  "a": [\n    1,\n    2\n  ]\n}');
    expect(ok[1]).toBeGreaterThan(0);
    await open(page, 'v/broken.json');
    expect((await pre('v/broken.json'))[0]).toBe('{"a": [1,');
    await open(page, 'v/big.dat');
    expect(await pre('v/big.dat')).toEqual(['function f() { return 1; }\n'.repeat(12_000), 0]);

    await open(page, 'v/pic.png');
    const src = await page.$eval('#viewer-test-host > .viewer-canvas:not([hidden]) .viewer-image img', (i) => [(i as HTMLImageElement).src, i.getAttribute('alt')]);
    expect(src[1]).toBe('v/pic.png');
    expect(await call(page, 'v/pic.png', 'getCapabilities')).toMatchObject({ zoom: true, search: false, outline: false });
    const fetchable = (url: string) => page.evaluate((u) => fetch(u).then(() => true, () => false), url);
    expect(await fetchable(src[0]!)).toBe(true);
    await call(page, 'v/pic.png', 'destroy');
    expect(await fetchable(src[0]!)).toBe(false);
    await page.close();
  });
});

describe('loading', () => {
  it('loads none of the viewer libraries for the page at /home, and each at its renderer\'s first mount', async () => {
    const scripts: Array<{ url: string; body: Promise<string> }> = [];
    const home = await openWorkspace(rig);
    home.on('response', (r) => {
      if (r.request().resourceType() === 'script') scripts.push({ url: r.url(), body: r.text().catch(() => '') });
    });
    await home.reload();
    await home.waitForSelector('.plx-shell .plx-topbar');
    await home.waitForLoadState('networkidle');
    const signatures = [
      'Setting up fake worker', // pdf.js
      'docxjs library predefined styles', // docx-preview
      'End of data reached', // JSZip
      'mammoth/style-map', // mammoth
      'SheetJS', // SheetJS
      'UndetectableDelimiter', // Papa Parse
      "preset, can't be empty", // markdown-it
      'Augmented Backus-Naur Form', // highlight.js beyond the common set
    ];
    expect(scripts.length).toBeGreaterThan(0);
    expect(scripts.filter((s) => /\/assets\/(lib-|pdf\.worker)/.test(s.url)).map((s) => s.url)).toEqual([]);
    const bodies = await Promise.all(scripts.map((s) => s.body));
    expect(signatures.filter((sig) => bodies.some((b) => b.includes(sig)))).toEqual([]);

    put(vault(), 'v/first.csv', 'a,b\n1,2\n');
    const before = scripts.length;
    await open(home, 'v/first.csv');
    expect(scripts.slice(before).map((s) => s.url).filter((u) => u.includes('/assets/lib-'))).toEqual([expect.stringMatching(/\/assets\/lib-csv-[\w-]+\.js$/)]);
    await home.close();
  });

  it('posts an Office conversion on the service\'s own origin with the session cookie and no authorisation header', async () => {
    const dir = await buildPage();
    const site = await startFakeService({ routes: [...routeModules, pageOrigin(dir)] });
    try {
      for (const svc of [rig.svc, site]) put(svc.data.vault.org_northwind, 'decks/deck.pptx', 'PK\u0003\u0004 not really a deck');
      const page = await openWorkspace({ ...rig, site: { url: site.url + '/', close: async () => {} } });
      await page.goto(site.url + '/console'); // the web application's session cookie
      await page.goto(site.url + '/#/home');
      await page.waitForSelector('.plx-shell .plx-topbar');
      const state = await open(page, 'decks/deck.pptx');
      expect(state).toMatchObject({ phase: 'ready', pageCount: 2 });
      expect(state.phases).toEqual(['loading', 'converting', 'ready']);
      expect(state.statuses.slice(0, 2)).toEqual(['Loading…', 'Converting to PDF…']);
      const post = site.log.last('POST', '/api/desktop/convert')!;
      expect(post).toMatchObject({ status: 200, via: 'cookie', body: '{"path":"decks/deck.pptx"}' });
      expect(post.headers.authorization).toBeUndefined();
      expect(post.headers['x-lyrvan-active-org']).toBeUndefined();
      expect(post.headers['content-type']).toBe('application/json');

      site.switches.respond({ method: 'POST', path: '/api/desktop/convert', status: 200, body: { path: 'decks/converted.pdf' }, times: 1 });
      put(rig.svc.data.vault.org_northwind, 'decks/converted.pdf', fx.plainPdf(3));
      expect(await open(page, 'decks/deck.pptx')).toMatchObject({ phase: 'ready', pageCount: 3 });
      expect(rig.svc.log.last('GET', '/api/mobile/vault/file')?.query).toBe('?path=decks%2Fconverted.pdf');

      site.switches.respond({ method: 'POST', path: '/api/desktop/convert', status: 200, body: {}, times: 1 });
      expect(await open(page, 'decks/deck.pptx')).toMatchObject({ phase: 'error', error: 'conversion returned no PDF for decks/deck.pptx' });
      site.switches.respond({ method: 'POST', path: '/api/desktop/convert', status: 500, body: 'boom', times: 1 });
      expect(await open(page, 'decks/deck.pptx')).toMatchObject({ phase: 'error', error: 'conversion failed (500) for decks/deck.pptx' });
      await page.close();
    } finally {
      await site.close();
    }
  });
});
