// Opening documents in the viewer, in Chromium, next to the floor measured in
// the same run, each in a page of its own:
//   PDF of 50 and 500 pages at pixel ratio 1 and 2: time until the document
//   shows (its first page drawn and in the page) against pdf.js opening the
//   file and drawing its first page alone, in the same warm worker (each the
//   median of five opens, LYRVAN_BENCH_RUNS sets how many); also the
//   time until every page's text is read (search waits for it) and the
//   renderer process's peak memory. Targets: shown <= 1.5x the floor; 500
//   pages shown <= 1.5x the 50-page time.
//   The PDFs have a balanced page tree (nodes of at most 16 kids), as writers
//   of long documents make them. In a flat one (every page a kid of the one
//   /Pages node) pdf.js itself reads every page's object on opening, so its
//   first page grows with the page count and the viewer's with it;
//   VIEWER_BENCH_FLAT_TREE=1 measures such files instead.
//   CSV and XLSX of 10,000 and 100,000 rows x 10 columns: first paint against
//   the file read into rows plus the first screen written as a bare table
//   (the viewer draws its first rows before the rest is read, so next to it
//   stands the time until every row is read, against the same floor);
//   then a scroll through the table (long wheel steps and jumps), each step's
//   main-thread time with the frame that draws it, from a trace. Targets:
//   first paint <= 2x the floor; scroll frame p95 < 16 ms; 100,000 rows
//   <= 3x the 10,000-row time.
//   A 5 MB .ts against highlight.js alone (<= 1.2x); a 5 MB file of unknown
//   type against setting the same text (<= 1.5x).
//
//   npx vite-node bench/viewer/viewer-render.bench.ts
//   VIEWER_BENCH_ONLY=csv-10000,pdf npx vite-node ...   only those runs (a kind, or its first parts)
//   VIEWER_BENCH_FLAT_TREE=1 npx vite-node ...           the PDFs with a flat page tree
import { readFileSync, mkdirSync, writeFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import type { Browser, Page } from 'playwright-core';
import { busyBetweenMarks, repo, startBenchRig } from '../chromium-rig';
import { quantile, reportFigures, type Figure } from '../figures';
import { needlePages, writePdf } from '../../tests/fake-service/pdf-writer.mjs';

const here = fileURLToPath(new URL('.', import.meta.url));
const rig = await startBenchRig(here);
const PDF_PAGES = [50, 500];
const ONLY = process.env.VIEWER_BENCH_ONLY?.split(',').filter(Boolean) ?? [];
const PDF_TREE_KIDS = process.env.VIEWER_BENCH_FLAT_TREE === '1' ? 0 : 16;
const pdfs = new Map<number, Buffer>(
  [1, ...PDF_PAGES].map((n) => [n, writePdf({ pages: needlePages(n, { lines: 40, every: 8 }), treeKids: PDF_TREE_KIDS })]),
);

type Run = Record<string, unknown>;
const results: Run[] = [];

async function rendererPids(browser: Browser): Promise<Set<number>> {
  const cdp = await browser.newBrowserCDPSession();
  const info = (await cdp.send('SystemInfo.getProcessInfo')) as { processInfo: Array<{ type: string; id: number }> };
  await cdp.detach();
  return new Set(info.processInfo.filter((p) => p.type === 'renderer').map((p) => p.id));
}

function statusKb(pid: number, field: string): number {
  try {
    const m = new RegExp(`${field}:\\s+(\\d+) kB`).exec(readFileSync(`/proc/${pid}/status`, 'utf8'));
    return m ? Number(m[1]) / 1024 : 0;
  } catch {
    return 0;
  }
}

/** A page in a context of its own, so its renderer process and its peak memory are its own. */
async function freshPage(ratio: number): Promise<{ page: Page; close(): Promise<void> }> {
  const context = await rig.browser.newContext({ viewport: { width: 900, height: 1000 }, deviceScaleFactor: ratio });
  const page = await context.newPage();
  await page.route((url) => !url.href.startsWith(`${rig.origin}/`), (route) => route.abort());
  await page.route(`${rig.origin}/data/*`, (route) => {
    const n = Number(/\/data\/(\d+)\.pdf$/.exec(route.request().url())?.[1]);
    return route.fulfill({ status: 200, contentType: 'application/pdf', body: pdfs.get(n)! });
  });
  await page.goto(`${rig.origin}/bench.html`);
  await page.waitForFunction(() => (window as unknown as { benchReady?: boolean }).benchReady === true, null, { timeout: 120_000 });
  // The viewer's pdf.js worker starts once per page, and each side's code is
  // compiled on its first document: the runs time the documents, not that
  // start, so both sides open a one-page document first.
  await page.evaluate(() => (window as any).pdfFloor('/data/1.pdf')); // eslint-disable-line @typescript-eslint/no-explicit-any
  await page.evaluate(() => (window as any).pdfViewer('/data/1.pdf')); // eslint-disable-line @typescript-eslint/no-explicit-any
  return { page, close: () => context.close() };
}

/** Runs `fn` in a fresh page, sampling the resident memory of the renderer processes that appeared for it. */
async function measure(kind: string, ratio: number, fn: (page: Page) => Promise<Run>, timeoutMs = 240_000): Promise<Run> {
  if (ONLY.length && !ONLY.some((o) => kind === o || kind.startsWith(`${o}-`))) return {};
  const before = await rendererPids(rig.browser);
  const { page, close } = await freshPage(ratio);
  const mine = [...(await rendererPids(rig.browser))].filter((p) => !before.has(p));
  let peak = 0;
  const sampler = setInterval(() => {
    for (const pid of mine) peak = Math.max(peak, statusKb(pid, 'VmRSS'), statusKb(pid, 'VmHWM'));
  }, 250);
  let run: Run;
  let timer: ReturnType<typeof setTimeout> | undefined;
  try {
    const timeout = new Promise<never>((_, reject) => {
      timer = setTimeout(() => reject(new Error(`no answer within ${timeoutMs / 1000} s`)), timeoutMs);
    });
    run = { kind, ratio, ...(await Promise.race([fn(page), timeout])) };
  } catch (err) {
    run = { kind, ratio, failed: String(err).split('\n')[0] };
  }
  // A pending limit would keep the bench from ending for up to its whole length.
  clearTimeout(timer);
  clearInterval(sampler);
  for (const pid of mine) peak = Math.max(peak, statusKb(pid, 'VmHWM'));
  run.peakMb = Math.round(peak);
  await close().catch(() => {});
  results.push(run);
  console.log(JSON.stringify(run, (k, v) => (k === 'clock' || k === 'busy' ? undefined : v)));
  return run;
}

const page = (fn: string, ...args: unknown[]) => (p: Page) => p.evaluate(([f, a]) => (window as any)[f as string](...(a as unknown[])), [fn, args] as const) as Promise<Run>; // eslint-disable-line @typescript-eslint/no-explicit-any

/**
 * One document opened PDF_OPENS times in the same page, one after the other:
 * the open whose KEY is the median stands for them all (with every KEY kept),
 * as one open moves with whatever else the machine did in its few
 * milliseconds.
 */
const PDF_OPENS = Number(process.env.LYRVAN_BENCH_RUNS) || 5;
const opens = (fn: string, url: string, key: string) => async (p: Page): Promise<Run> => {
  const runs: Run[] = [];
  for (let i = 0; i < PDF_OPENS; i++) runs.push(await page(fn, url)(p));
  const sorted = [...runs].sort((a, b) => (a[key] as number) - (b[key] as number));
  return { ...sorted[(sorted.length - 1) >> 1], [`${key}Each`]: runs.map((r) => r[key]) };
};

try {
  for (const ratio of [1, 2]) {
    for (const pages of PDF_PAGES) {
      await measure(`pdf-floor-${pages}`, ratio, opens('pdfFloor', `/data/${pages}.pdf`, 'first'));
      await measure(`pdf-viewer-${pages}`, ratio, opens('pdfViewer', `/data/${pages}.pdf`, 'shown'));
    }
  }
  for (const kind of ['csv', 'xlsx'] as const) {
    for (const rows of [10_000, 100_000]) {
      await measure(`${kind}-${rows}`, 1, async (p) => {
        const { result, busy } = await busyBetweenMarks(p, ['scroll'], () => page('grid', kind, rows)(p));
        return { ...result, busy: busy.scroll };
      }, 600_000);
    }
  }
  await measure('ts-5MB', 1, page('code', 'ts', 5 * 1024 * 1024));
  await measure('unknown-5MB', 1, page('code', 'dat', 5 * 1024 * 1024));
} finally {
  await rig.close();
}

const get = (kind: string, ratio = 1) => results.find((r) => r.kind === kind && r.ratio === ratio) ?? {};
const n = (v: unknown) => (typeof v === 'number' ? v : NaN);
const figures: Figure[] = [];
for (const ratio of [1, 2]) {
  for (const pages of PDF_PAGES) {
    const v = get(`pdf-viewer-${pages}`, ratio);
    const f = get(`pdf-floor-${pages}`, ratio);
    figures.push({ what: `PDF ${pages} pages @${ratio}x: shown`, value: n(v.shown), floor: n(f.first), unit: 'ms', maxRatio: 1.5, floorIs: "pdf.js's first page" });
    figures.push({ what: `PDF ${pages} pages @${ratio}x: every page's text read`, value: n(v.textRead), floor: n(f.first), unit: 'ms', floorIs: "pdf.js's first page" });
    figures.push({ what: `PDF ${pages} pages @${ratio}x: renderer peak memory`, value: n(v.peakMb), floor: n(f.peakMb), unit: 'MB', floorIs: "pdf.js's first page alone" });
  }
  figures.push({
    what: `PDF @${ratio}x: growth of shown, 50 → 500 pages`, value: n(get('pdf-viewer-500', ratio).shown), floor: n(get('pdf-viewer-50', ratio).shown),
    unit: 'ms', maxRatio: 1.5, floorIs: 'the 50-page time',
  });
  // pdf.js itself grows with the page count (its cross-reference table; in a
  // flat page tree, reading every page's object on opening too), which bounds
  // the growth of "shown" from below.
  figures.push({
    what: `PDF @${ratio}x: growth of pdf.js's first page, 50 → 500 pages`, value: n(get('pdf-floor-500', ratio).first), floor: n(get('pdf-floor-50', ratio).first),
    unit: 'ms', floorIs: 'its 50-page time',
  });
}
for (const kind of ['csv', 'xlsx']) {
  for (const rows of [10_000, 100_000]) {
    const r = get(`${kind}-${rows}`);
    const label = `${kind.toUpperCase()} ${rows.toLocaleString('en')} × 10`;
    figures.push({ what: `${label}: first paint`, value: n(r.ready), floor: n(r.floor), unit: 'ms', maxRatio: 2, floorIs: 'read into rows + the first screen bare' });
    figures.push({ what: `${label}: all rows read`, value: n(r.allRead), floor: n(r.floor), unit: 'ms', floorIs: 'read into rows + the first screen bare' });
    figures.push({ what: `${label}: scroll frame p95 (main thread)`, value: quantile((r.busy as number[]) ?? [], 0.95), unit: 'ms', atMost: 16 });
    figures.push({ what: `${label}: scroll frame p95 (clock)`, value: quantile((r.clock as number[]) ?? [], 0.95), unit: 'ms' });
  }
  figures.push({
    what: `${kind.toUpperCase()}: growth of first paint, 10,000 → 100,000 rows`, value: n(get(`${kind}-100000`).ready), floor: n(get(`${kind}-10000`).ready),
    unit: 'ms', maxRatio: 3, floorIs: 'the 10,000-row time',
  });
}
figures.push({ what: '5 MB .ts shown', value: n(get('ts-5MB').ready), floor: n(get('ts-5MB').floor), unit: 'ms', maxRatio: 1.2, floorIs: 'highlight.js alone' });
figures.push({ what: '5 MB file of unknown type shown', value: n(get('unknown-5MB').ready), floor: n(get('unknown-5MB').floor), unit: 'ms', maxRatio: 1.5, floorIs: 'setting the text' });
for (const r of results) {
  if (!r.failed) continue;
  console.log(`${r.kind} @${r.ratio}: failed: ${r.failed}`);
  process.exitCode = 1;
}
reportFigures('viewer-render', ONLY.length ? figures.filter((f) => Number.isFinite(f.value)) : figures);
mkdirSync(`${repo}/bench/results`, { recursive: true });
writeFileSync(`${repo}/bench/results/viewer-render.json`, JSON.stringify(results, null, 2));
