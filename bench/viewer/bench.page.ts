// The page side of the viewer benchmarks: each run mounts one document the
// way the viewer does and times it next to the floor, the library doing the
// same work alone.
import { getDocument, pdfWorker, TextLayer } from '../../web/files/viewer/lib-pdfjs';
import { parse } from '../../web/files/viewer/lib-csv';
import { read, utils, write } from '@e965/xlsx';
import { hljs } from '../../web/files/viewer/lib-highlight';
import { mountPdf, pdfDrawing } from '../../web/files/viewer/render-pdf';
import { mountCsv } from '../../web/files/viewer/render-csv';
import { mountSheet } from '../../web/files/viewer/render-sheet';
import { mountCode } from '../../web/files/viewer/render-code';
import type { DocumentHandle, MountContext } from '../../web/files/viewer/viewer-types';
import '../../web/styles/index.css';
import { benchHost } from '../bench-host';

void TextLayer;
const host = benchHost('position: fixed; inset: 0; display: flex', { className: 'viewer-host' });
const frame = () => new Promise<void>((r) => requestAnimationFrame(() => setTimeout(r, 0)));
const rafs = (n: number) => new Promise<void>((r) => {
  const step = () => (--n <= 0 ? r() : requestAnimationFrame(step));
  requestAnimationFrame(step);
});

function context(bytes: Uint8Array, path: string): MountContext {
  host.replaceChildren();
  const container = document.createElement('div');
  container.className = 'viewer-canvas';
  host.appendChild(container);
  return { container, bytes, path, ext: path.split('.').pop()!, zoom: 1, loadBytes: async () => new Uint8Array(), onStatus: () => {} };
}

async function bytesOf(url: string): Promise<Uint8Array> {
  return new Uint8Array(await (await fetch(url)).arrayBuffer());
}

/** The viewer's PDF renderer: shown (the mount resolved: its first page is drawn and in the page), then every page's text read. */
async function pdfViewer(url: string) {
  const bytes = await bytesOf(url);
  const ctx = context(bytes, 'bench.pdf');
  const t0 = performance.now();
  let first = 0;
  pdfDrawing.onDrawn = () => {
    first ||= performance.now() - t0;
  };
  const handle: DocumentHandle = await mountPdf(ctx);
  const shown = performance.now() - t0;
  await frame();
  const painted = performance.now() - t0;
  pdfDrawing.onDrawn = undefined;
  // Search waits for the text of every page: the background reading's end.
  const hits = (await handle.search('needle')).length;
  const textRead = performance.now() - t0;
  const drawn = ctx.container.querySelectorAll('.viewer-pdf-page.is-drawn').length;
  handle.destroy();
  return { shown, first, painted, textRead, hits, drawn };
}

/** Floor: pdf.js opening the document and drawing its first page, nothing else; the viewer's worker. */
async function pdfFloor(url: string) {
  const bytes = await bytesOf(url);
  host.replaceChildren();
  const t0 = performance.now();
  const doc = await getDocument({ data: bytes, isEvalSupported: false, worker: pdfWorker() }).promise;
  const ratio = devicePixelRatio || 1;
  const page = await doc.getPage(1);
  const viewport = page.getViewport({ scale: 1 });
  const canvas = document.createElement('canvas');
  canvas.width = Math.floor(viewport.width * ratio);
  canvas.height = Math.floor(viewport.height * ratio);
  await page.render({ canvas, viewport, ...(ratio !== 1 ? { transform: [ratio, 0, 0, ratio, 0, 0] } : {}) }).promise;
  const first = performance.now() - t0;
  await doc.destroy();
  return { first };
}

function csvText(rows: number): string {
  const out: string[] = ['c0,c1,c2,c3,c4,c5,c6,c7,c8,c9'];
  for (let r = 0; r < rows; r++) out.push(Array.from({ length: 10 }, (_, c) => `r${r}c${c}`).join(','));
  return out.join('\n');
}

/** The first screen of a table as a bare page would write it: the header and the rows that fill the view. */
function bareFirstScreen(rows: unknown[][]): HTMLTableElement {
  const table = document.createElement('table');
  const shown = Math.ceil(host.clientHeight / 28) + 1;
  for (const row of rows.slice(0, shown)) {
    const tr = table.insertRow();
    for (const cell of row) tr.insertCell().textContent = cell == null ? '' : String(cell);
  }
  host.appendChild(table);
  return table;
}

/** Scrolls the mounted table through the document: long wheel steps and a few jumps; the frames are traced by the bench. */
async function scrollFrames(scroll: HTMLElement, steps: number) {
  const clock: number[] = [];
  const jumps = [0.5, 0.1, 0.9, 0.3];
  for (let i = 0; i < steps; i++) {
    const target = i % 10 === 9 ? jumps[(i / 10) % jumps.length | 0] * scroll.scrollHeight : scroll.scrollTop + 700;
    performance.mark('scroll-start');
    const t0 = performance.now();
    scroll.scrollTop = Math.min(target, scroll.scrollHeight - scroll.clientHeight);
    // The scroll event, the rows' update and the frame that draws them.
    await rafs(2);
    clock.push(performance.now() - t0);
    performance.mark('scroll-end');
  }
  return clock;
}

async function grid(kind: 'csv' | 'xlsx', rows: number, scrollSteps = 60) {
  let bytes: Uint8Array;
  if (kind === 'csv') bytes = new TextEncoder().encode(csvText(rows));
  else {
    const aoa = [Array.from({ length: 10 }, (_, c) => `c${c}`), ...Array.from({ length: rows }, (_, r) => Array.from({ length: 10 }, (_, c) => (c % 3 ? `r${r}c${c}` : r * 10 + c)))];
    const book = utils.book_new();
    utils.book_append_sheet(book, utils.aoa_to_sheet(aoa), 'Sheet1');
    bytes = new Uint8Array(write(book, { type: 'array', bookType: 'xlsx' }) as ArrayBuffer);
  }
  const mount = kind === 'csv' ? mountCsv : mountSheet;
  // Warm: the library loaded, the code compiled.
  await mount(context(kind === 'csv' ? bytes.slice(0, 100) : bytes, `warm.${kind}`)).then((h) => h.destroy());
  host.replaceChildren();
  // The floor first: the file read into rows and the first screen written bare.
  let t0 = performance.now();
  const data =
    kind === 'csv'
      ? parse<string[]>(new TextDecoder().decode(bytes), { skipEmptyLines: true }).data
      : utils.sheet_to_json<unknown[]>(read(bytes, { type: 'array' }).Sheets.Sheet1, { header: 1, blankrows: false, raw: false, defval: null });
  bareFirstScreen(data);
  await frame();
  const floor = performance.now() - t0;
  host.replaceChildren();
  const ctx = context(bytes, `bench.${kind}`);
  t0 = performance.now();
  const h = await mount(ctx);
  await frame();
  const ready = performance.now() - t0;
  // The table shows before its rows are all read; the scroll below runs over all of them.
  await h.whenRead?.();
  const allRead = performance.now() - t0;
  const scroll = ctx.container.querySelector('.viewer-scroll') as HTMLElement;
  const drawnRows = ctx.container.querySelectorAll('tbody tr:not(.viewer-grid-spacer)').length;
  const clock = await scrollFrames(scroll, scrollSteps);
  const atEnd = scroll.scrollHeight;
  h.destroy();
  host.replaceChildren();
  return { ready, allRead, floor, drawnRows, scrollHeight: atEnd, clock };
}

async function csv(rows: number) {
  return grid('csv', rows);
}

function tsSource(bytes: number): string {
  const unit = 'export function add(a: number, b: number): number {\n  // sums two values\n  return a + b * 2; // "text"\n}\n';
  return unit.repeat(Math.ceil(bytes / unit.length));
}

async function code(kind: 'ts' | 'dat', size: number) {
  const text = tsSource(size);
  const bytes = new TextEncoder().encode(text);
  await mountCode(context(bytes.slice(0, 200), `warm.${kind}`)).then((h) => h.destroy());
  let t0 = performance.now();
  const h = await mountCode(context(bytes, `bench.${kind}`));
  await frame();
  const ready = performance.now() - t0;
  h.destroy();
  host.replaceChildren();
  t0 = performance.now();
  const pre = document.createElement('pre');
  if (kind === 'ts') pre.innerHTML = hljs.highlight(new TextDecoder().decode(bytes), { language: 'typescript', ignoreIllegals: true }).value;
  else pre.textContent = new TextDecoder().decode(bytes);
  host.appendChild(pre);
  await frame();
  const floor = performance.now() - t0;
  host.replaceChildren();
  return { ready, floor };
}

Object.assign(window, { pdfViewer, pdfFloor, csv, grid, code, benchReady: true });

/** A markdown document of about `matches` × 400 bytes holding "needle" `matches` times. */
function needleMarkdown(matches: number): string {
  const out: string[] = [];
  for (let i = 0; i < matches; i++) {
    if (i % 50 === 0) out.push(`## Section ${i / 50}`);
    out.push(`Paragraph ${i} of plain words in the hay, and one needle among them, followed by more ordinary text so that each paragraph holds close to four hundred bytes of prose for the search to walk through before the next one begins here.`);
  }
  return out.join('\n\n');
}

/** Search per keystroke on a markdown document: mark every hit, count, activate the first; floor: a TreeWalker pass that only counts. */
async function searchKeystroke(matches: number, rounds = 5) {
  const { mountMarkdown } = await import('../../web/files/viewer/render-markdown');
  const text = needleMarkdown(matches);
  const handle = await mountMarkdown(context(new TextEncoder().encode(text), 'bench.md'));
  const content = host.querySelector('.viewer-md')!;
  const times: number[] = [];
  const floors: number[] = [];
  let found = 0;
  for (let r = 0; r < rounds; r++) {
    let t0 = performance.now();
    const hits = await handle.search(r % 2 ? 'NEEDLE' : 'needle');
    if (hits[0]) handle.highlight(hits[0].id);
    found = hits.length;
    times.push(performance.now() - t0);
    t0 = performance.now();
    let count = 0;
    const walker = document.createTreeWalker(content, NodeFilter.SHOW_TEXT);
    for (let n = walker.nextNode(); n; n = walker.nextNode()) {
      const hay = (n as Text).data.toLowerCase();
      for (let at = hay.indexOf('needle'); at !== -1; at = hay.indexOf('needle', at + 6)) count++;
    }
    floors.push(performance.now() - t0);
    if (count !== found) throw new Error(`floor counted ${count}, search ${found}`);
  }
  handle.destroy();
  const median = (xs: number[]) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
  return { bytes: text.length, found, ms: median(times), floor: median(floors) };
}
Object.assign(window, { searchKeystroke });
