// The page side of the viewer benchmarks: each run mounts one document the
// way the viewer does and times it next to the floor, the library doing the
// same work alone.
import { getDocument, pdfWorker, TextLayer } from '../../web/files/viewer/lib-pdfjs';
import { parse } from '../../web/files/viewer/lib-csv';
import { hljs } from '../../web/files/viewer/lib-highlight';
import { mountPdf, pdfDrawing } from '../../web/files/viewer/render-pdf';
import { mountCsv } from '../../web/files/viewer/render-csv';
import { mountCode } from '../../web/files/viewer/render-code';
import { gridTable } from '../../web/files/viewer/grid-table';
import type { DocumentHandle, MountContext } from '../../web/files/viewer/viewer-types';

void TextLayer;
const host = document.getElementById('host')!;
const frame = () => new Promise<void>((r) => requestAnimationFrame(() => setTimeout(r, 0)));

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

/** The viewer's PDF renderer: ready (the mount) and the first page drawn. */
async function pdfViewer(url: string, drawAll: boolean) {
  const bytes = await bytesOf(url);
  pdfDrawing.nearViewOnly = !drawAll;
  const ctx = context(bytes, 'bench.pdf');
  const t0 = performance.now();
  let first = 0;
  pdfDrawing.onDrawn = () => {
    first ||= performance.now() - t0;
  };
  const handle: DocumentHandle = await mountPdf(ctx);
  const ready = performance.now() - t0;
  while (!first) await frame();
  pdfDrawing.onDrawn = undefined;
  const drawn = ctx.container.querySelectorAll('.viewer-pdf-page.is-drawn').length;
  handle.destroy();
  // What the user sees: the document shows at ready, its first page once it is drawn.
  return { ready, first, shown: Math.max(ready, first), drawn };
}

/** Floor: pdf.js drawing every page in a bare loop, no text layer, nothing kept; the viewer's worker. */
async function pdfFloor(url: string) {
  const bytes = await bytesOf(url);
  host.replaceChildren();
  const t0 = performance.now();
  const doc = await getDocument({ data: bytes, isEvalSupported: false, worker: pdfWorker() }).promise;
  const ratio = devicePixelRatio || 1;
  let first = 0;
  for (let n = 1; n <= doc.numPages; n++) {
    const page = await doc.getPage(n);
    const viewport = page.getViewport({ scale: 1 });
    const canvas = document.createElement('canvas');
    canvas.width = Math.floor(viewport.width * ratio);
    canvas.height = Math.floor(viewport.height * ratio);
    await page.render({ canvas, viewport, ...(ratio !== 1 ? { transform: [ratio, 0, 0, ratio, 0, 0] } : {}) }).promise;
    canvas.width = 0;
    if (n === 1) first = performance.now() - t0;
  }
  const ready = performance.now() - t0;
  await doc.destroy();
  return { ready, first };
}

function csvText(rows: number): string {
  const out: string[] = ['c0,c1,c2,c3,c4,c5,c6,c7,c8,c9'];
  for (let r = 0; r < rows; r++) out.push(Array.from({ length: 10 }, (_, c) => `r${r}c${c}`).join(','));
  return out.join('\n');
}

async function csv(rows: number) {
  const text = csvText(rows);
  const bytes = new TextEncoder().encode(text);
  await mountCsv(context(bytes.slice(0, 100), 'warm.csv')).then((h) => h.destroy());
  const ctx = context(bytes, 'bench.csv');
  let t0 = performance.now();
  const h = await mountCsv(ctx);
  await frame();
  const ready = performance.now() - t0;
  h.destroy();
  host.replaceChildren();
  t0 = performance.now();
  const table = gridTable(parse<string[]>(new TextDecoder().decode(bytes), { skipEmptyLines: true }).data);
  host.appendChild(table);
  await frame();
  const floor = performance.now() - t0;
  host.replaceChildren();
  return { ready, floor };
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

Object.assign(window, { pdfViewer, pdfFloor, csv, code, benchReady: true });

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
