// Opening documents in the viewer, in Chromium, next to the floor measured in
// the same run:
//   PDF of 20, 100 and 300 pages at pixel ratio 1 and 2: time to the first page
//   drawn (and shown: the later of that and ready), time to ready and the
//   renderer process's peak memory, against pdf.js drawing the same pages in a
//   bare loop without text layers, in the same warm worker. Target: ready
//   <= 1.3x the floor, near-linear from 20 to 300 pages, memory bounded at 300.
//   The 300-page file is also opened with every page drawn up front, the way
//   the viewer first did, for its memory.
//   CSV of 10,000 and 100,000 rows x 10 columns against Papa.parse plus one
//   fragment-built table: <= 1.5x, and 100,000 rows <= 12x the 10,000 time.
//   A 5 MB .ts against highlight.js alone (<= 1.2x); a 5 MB file of unknown
//   type against setting the same text (<= 1.5x).
//
//   npx vite-node bench/viewer/viewer-render.bench.ts
//   VIEWER_BENCH=pdf-memory npx vite-node bench/viewer/viewer-render.bench.ts   (the 300-page memory runs only)
import { readFileSync, mkdirSync, writeFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import type { Browser, Page } from 'playwright-core';
import { repo, startBenchRig } from '../chromium-rig';
import { needlePages, writePdf } from '../../tests/fake-service/pdf-writer.mjs';

const here = fileURLToPath(new URL('.', import.meta.url));
const rig = await startBenchRig(here);
const pdfs = new Map<number, Buffer>([1, 20, 100, 300].map((n) => [n, writePdf({ pages: needlePages(n, { lines: 40, every: 8 }) })]));

type Run = Record<string, number | string | boolean>;
const results: Run[] = [];

async function rendererPids(browser: Browser): Promise<Set<number>> {
  const cdp = await browser.newBrowserCDPSession();
  const info = (await cdp.send('SystemInfo.getProcessInfo')) as { processInfo: Array<{ type: string; id: number }> };
  await cdp.detach();
  return new Set(info.processInfo.filter((p) => p.type === 'renderer').map((p) => p.id));
}

function peakMb(pid: number): number {
  try {
    const m = /VmHWM:\s+(\d+) kB/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'));
    return m ? Number(m[1]) / 1024 : NaN;
  } catch {
    return NaN;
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
  // The viewer's pdf.js worker starts once per page; the runs time the documents, not that start.
  await page.evaluate(() => (window as any).pdfFloor('/data/1.pdf')); // eslint-disable-line @typescript-eslint/no-explicit-any
  return { page, close: () => context.close() };
}

function rssMb(pid: number): number {
  try {
    const m = /VmRSS:\s+(\d+) kB/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'));
    return m ? Number(m[1]) / 1024 : 0;
  } catch {
    return 0;
  }
}

/** Runs `fn` in a fresh page, sampling the resident memory of the renderer processes that appeared for it. */
async function measure(kind: string, ratio: number, fn: (page: Page) => Promise<Run>, timeoutMs = 180_000): Promise<Run> {
  const before = await rendererPids(rig.browser);
  const { page, close } = await freshPage(ratio);
  const mine = [...(await rendererPids(rig.browser))].filter((p) => !before.has(p));
  let peak = 0;
  const sampler = setInterval(() => {
    for (const pid of mine) peak = Math.max(peak, rssMb(pid), peakMb(pid) || 0);
  }, 250);
  let run: Run;
  try {
    const timeout = new Promise<never>((_, reject) => setTimeout(() => reject(new Error(`no answer within ${timeoutMs / 1000} s`)), timeoutMs));
    run = { kind, ratio, ...(await Promise.race([fn(page), timeout])) };
  } catch (err) {
    run = { kind, ratio, failed: String(err).split('\n')[0] };
  }
  clearInterval(sampler);
  for (const pid of mine) peak = Math.max(peak, peakMb(pid) || 0);
  run.peakMb = Math.round(peak);
  await close().catch(() => {});
  results.push(run);
  console.log(JSON.stringify(run));
  return run;
}

const only = process.env.VIEWER_BENCH ?? '';
try {
  const drawAll = () =>
    measure('pdf-viewer-300-all-pages-drawn', 2, (p) => p.evaluate((u) => (window as any).pdfViewer(u, true), '/data/300.pdf'), 240_000); // eslint-disable-line @typescript-eslint/no-explicit-any
  if (only === 'pdf-memory') {
    await measure('pdf-viewer-300', 2, (p) => p.evaluate((u) => (window as any).pdfViewer(u, false), '/data/300.pdf')); // eslint-disable-line @typescript-eslint/no-explicit-any
    await drawAll();
  } else {
    for (const ratio of [1, 2]) {
      for (const pages of [20, 100, 300]) {
        await measure(`pdf-floor-${pages}`, ratio, (p) => p.evaluate((u) => (window as any).pdfFloor(u), `/data/${pages}.pdf`)); // eslint-disable-line @typescript-eslint/no-explicit-any
        await measure(`pdf-viewer-${pages}`, ratio, (p) => p.evaluate((u) => (window as any).pdfViewer(u, false), `/data/${pages}.pdf`)); // eslint-disable-line @typescript-eslint/no-explicit-any
      }
    }
    await drawAll();
    for (const rows of [10_000, 100_000]) await measure(`csv-${rows}`, 1, (p) => p.evaluate((n) => (window as any).csv(n), rows)); // eslint-disable-line @typescript-eslint/no-explicit-any
    await measure('ts-5MB', 1, (p) => p.evaluate(() => (window as any).code('ts', 5 * 1024 * 1024))); // eslint-disable-line @typescript-eslint/no-explicit-any
    await measure('unknown-5MB', 1, (p) => p.evaluate(() => (window as any).code('dat', 5 * 1024 * 1024))); // eslint-disable-line @typescript-eslint/no-explicit-any
  }
} finally {
  await rig.close();
}

const get = (kind: string, ratio = 1) => results.find((r) => r.kind === kind && r.ratio === ratio) ?? {};
const n = (v: unknown) => (typeof v === 'number' ? v : NaN);
console.log('\nPDF (ms; MB is the renderer process peak):');
for (const ratio of [1, 2]) {
  for (const pages of [20, 100, 300]) {
    const v = get(`pdf-viewer-${pages}`, ratio);
    const f = get(`pdf-floor-${pages}`, ratio);
    console.log(
      `  ${pages} pages @${ratio}: first page drawn ${n(v.first).toFixed(0)}, shown ${n(v.shown).toFixed(0)} (floor ${n(f.first).toFixed(0)}), ready ${n(v.ready).toFixed(0)} ` +
        `(floor ${n(f.ready).toFixed(0)}, ${(n(v.ready) / n(f.ready)).toFixed(2)}x, target <= 1.3x), peak ${v.peakMb} MB (floor ${f.peakMb} MB)`,
    );
  }
  const r20 = n(get('pdf-viewer-20', ratio).ready);
  const r300 = n(get('pdf-viewer-300', ratio).ready);
  console.log(`  @${ratio}: 300 pages take ${(r300 / r20).toFixed(1)}x the 20-page time (15x is linear)`);
}
const all = get('pdf-viewer-300-all-pages-drawn', 2);
console.log(`  300 pages @2 with every page drawn up front: ${all.failed ? 'failed: ' + all.failed : `ready ${n(all.ready).toFixed(0)} ms`}, peak ${all.peakMb} MB`);
const c10 = get('csv-10000');
const c100 = get('csv-100000');
console.log(`CSV 10,000 rows: ${n(c10.ready).toFixed(0)} ms (floor ${n(c10.floor).toFixed(0)}, ${(n(c10.ready) / n(c10.floor)).toFixed(2)}x, target <= 1.5x)`);
console.log(`CSV 100,000 rows: ${n(c100.ready).toFixed(0)} ms (floor ${n(c100.floor).toFixed(0)}, ${(n(c100.ready) / n(c100.floor)).toFixed(2)}x), ${(n(c100.ready) / n(c10.ready)).toFixed(1)}x the 10,000 time (target <= 12x)`);
const ts = get('ts-5MB');
const unk = get('unknown-5MB');
console.log(`5 MB .ts: ${n(ts.ready).toFixed(0)} ms (highlight.js alone ${n(ts.floor).toFixed(0)}, ${(n(ts.ready) / n(ts.floor)).toFixed(2)}x, target <= 1.2x)`);
console.log(`5 MB unknown type: ${n(unk.ready).toFixed(0)} ms (setting the text ${n(unk.floor).toFixed(0)}, ${(n(unk.ready) / n(unk.floor)).toFixed(2)}x, target <= 1.5x)`);
mkdirSync(`${repo}/bench/results`, { recursive: true });
writeFileSync(`${repo}/bench/results/viewer-render.json`, JSON.stringify(results, null, 2));
