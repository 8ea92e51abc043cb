// Navigation start to the workspace's first paint, signed in, against the
// local service with its sample organisation, in Chromium: the built page,
// ten fresh loads, median and spread. Also reported: the first frame in which
// Home's headline carries the day (its four lists answered); and, from V8's
// coverage of one more load, how much of the entry script (and of all script
// loaded by then) has run when Home's headline is painted. Target: the entry
// script at most 1.5× what of it the first paint runs.
//
//   npx vite-node bench/workspace-root/first-paint.bench.ts
//
// With LYRVAN_BENCH_BASELINE_PAGE set to the folder of another built page
// (an earlier state of the sources), both are measured in the same run, their
// loads taking turns, and the ratio of the medians is reported.
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import type { Page } from 'playwright-core';
import { reportFigures, type Figure } from '../figures';
import { buildPage, launchBrowser, pointPageAt, REPO, servePage, startFakeService } from '../../tests/e2e/harness';

const RUNS = Number(process.env.LYRVAN_BENCH_RUNS) || 10;
const TOKEN = 'plx_local_sample_token_mira';

/**
 * In the page, before its script: notes the frame in which the workspace's
 * top bar first shows, and the frame in which Home's headline first greets:
 * the time inside the first animation-frame callback after the change, which
 * runs once the work before that frame is done, just before it is painted.
 */
function watchPaints() {
  const w = window as unknown as { __marks: Record<string, number> };
  w.__marks = {};
  const seen = (name: string, test: () => boolean) => {
    const check = () => {
      if (w.__marks[name] !== undefined || !test()) return false;
      requestAnimationFrame(() => (w.__marks[name] = performance.now()));
      return true;
    };
    const mo = new MutationObserver(() => check() && mo.disconnect());
    mo.observe(document, { childList: true, subtree: true, characterData: true });
  };
  seen('workspace', () => !!document.querySelector('.plx-shell .plx-topbar'));
  seen('home', () => /^Good /.test(document.querySelector('.hm-headline')?.textContent ?? ''));
}

const median = (xs: number[]) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

interface Coverage { url: string; functions: Array<{ ranges: Array<{ startOffset: number; endOffset: number; count: number }> }> }

/** Bytes of each script of the page's own origin that ran, from V8's block coverage. */
function usedBytes(entries: Coverage[], dir: string, origin: string): Array<{ path: string; size: number; used: number }> {
  const out = [];
  for (const e of entries) {
    if (!e.url.startsWith(origin)) continue;
    const path = new URL(e.url).pathname;
    let size: number;
    try {
      size = readFileSync(`${dir}${path}`).length;
    } catch {
      continue;
    }
    // Ranges nest; painted from the widest to the narrowest, each inner one decides its own bytes.
    const ran = new Uint8Array(size);
    const ranges = e.functions.flatMap((f) => f.ranges).sort((a, b) => b.endOffset - b.startOffset - (a.endOffset - a.startOffset));
    for (const r of ranges) ran.fill(r.count > 0 ? 1 : 0, r.startOffset, Math.min(size, r.endOffset));
    out.push({ path, size, used: ran.reduce((n, b) => n + b, 0) });
  }
  return out;
}

async function coverageAtHome(page: Page, url: string, dir: string, origin: string) {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Profiler.enable');
  await cdp.send('Profiler.startPreciseCoverage', { callCount: false, detailed: true });
  await page.goto(url);
  await page.waitForFunction(() => (window as unknown as { __marks: Record<string, number> }).__marks.home !== undefined, null, { timeout: 30_000 });
  const { result } = (await cdp.send('Profiler.takePreciseCoverage')) as unknown as { result: Coverage[] };
  const entry = await page.evaluate(() => (document.querySelector('script[type="module"][src]') as HTMLScriptElement | null)?.src ?? '');
  await cdp.detach();
  const scripts = usedBytes(result, dir, origin);
  return { entry: scripts.find((s) => entry.endsWith(s.path)), all: scripts };
}

const baselineDir = process.env.LYRVAN_BENCH_BASELINE_PAGE || '';
const pages = [{ name: 'this build', dir: await buildPage() }];
if (baselineDir) pages.unshift({ name: 'baseline', dir: baselineDir });
const sites = await Promise.all(pages.map((p) => servePage(p.dir, { coldAssets: true })));
const svc = await startFakeService();
const browser = await launchBrowser();
const workspace: number[][] = pages.map(() => []);
const home: number[][] = pages.map(() => []);
let coverage: Awaited<ReturnType<typeof coverageAtHome>> | null = null;
try {
  await pointPageAt(browser.context, svc.url, {
    'lyrvan.tok.access': TOKEN,
    'lyrvan.tok.expires_at': String(Date.now() + 864e5),
    'lyrvan.active.org': 'org_northwind',
  });
  await browser.context.route(/fonts\.(googleapis|gstatic)\.com/, (route) => route.abort());
  await browser.context.addInitScript(watchPaints);
  // One warm-up load per page, so the browser's own start-up is not counted;
  // the pages take turns in alternating order, so neither always goes second.
  for (let run = -1; run < RUNS; run++) {
    const order = pages.map((_, i) => i);
    if (run % 2 !== 0) order.reverse();
    for (const p of order) {
      const page = await browser.context.newPage();
      await page.goto(sites[p].url + '#/home');
      await page.waitForFunction(() => {
        const m = (window as unknown as { __marks: Record<string, number> }).__marks;
        return m.workspace !== undefined && m.home !== undefined;
      }, null, { timeout: 30_000 });
      const marks = await page.evaluate(() => (window as unknown as { __marks: Record<string, number> }).__marks);
      if (run >= 0) {
        workspace[p].push(marks.workspace);
        home[p].push(marks.home);
      }
      await page.close();
    }
  }
  const own = pages.length - 1;
  const page = await browser.context.newPage();
  coverage = await coverageAtHome(page, sites[own].url + '#/home', pages[own].dir, new URL(sites[own].url).origin);
  await page.close();
} finally {
  await browser.close();
  await Promise.all(sites.map((s) => s.close()));
  await svc.close();
}

const fmt = (xs: number[]) => `median ${median(xs).toFixed(1)} ms (min ${Math.min(...xs).toFixed(1)}, max ${Math.max(...xs).toFixed(1)})`;
const results: Record<string, unknown> = { runs: RUNS };
pages.forEach((p, i) => {
  const label = pages.length > 1 ? ` [${p.name}]` : '';
  console.log(`navigation start → workspace first paint, ${RUNS} loads${label}: ${fmt(workspace[i])}`);
  console.log(`navigation start → Home headline with the day${label}:  ${fmt(home[i])}`);
  const key = p.name === 'baseline' ? 'baseline' : 'current';
  results[key] = { workspaceMs: { median: median(workspace[i]), samples: workspace[i] }, homeMs: { median: median(home[i]), samples: home[i] } };
});
if (pages.length > 1) {
  const ratio = median(workspace[1]) / median(workspace[0]);
  console.log(`first paint, this build / baseline: ${ratio.toFixed(3)}×`);
  results.ratio = ratio;
}
const figures: Figure[] = [];
const own = pages.length - 1;
figures.push({ what: 'navigation start → workspace first paint (median)', value: median(workspace[own]), unit: 'ms' });
figures.push({ what: 'navigation start → Home headline with the day (median)', value: median(home[own]), unit: 'ms' });
if (coverage?.entry) {
  const kb = (b: number) => b / 1024;
  figures.push({ what: `entry script ${coverage.entry.path}`, value: kb(coverage.entry.size), floor: kb(coverage.entry.used), unit: 'KB', maxRatio: 1.5, floorIs: 'the bytes of it run by the first paint of Home' });
  const total = coverage.all.reduce((n, s) => n + s.size, 0);
  const used = coverage.all.reduce((n, s) => n + s.used, 0);
  figures.push({ what: `all script loaded by Home's first paint (${coverage.all.length} files)`, value: kb(total), floor: kb(used), unit: 'KB', floorIs: 'the bytes of it run' });
  results.coverage = coverage;
}
reportFigures('workspace-first-paint', figures);
mkdirSync(`${REPO}/bench/results`, { recursive: true });
// Alone, the figures of this build as before; with a baseline, both and their ratio.
const written = pages.length > 1 ? results : { runs: RUNS, ...(results.current as object) };
writeFileSync(`${REPO}/bench/results/workspace-first-paint.json`, JSON.stringify(written, null, 2));
