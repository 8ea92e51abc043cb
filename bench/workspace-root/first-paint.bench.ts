// Navigation start to the workspace's first paint, signed in, against the
// local service with its sample organisation, in Chromium: the built page,
// ten fresh loads, median and spread. Also reported: the first frame in which
// Home's headline carries the day (its four lists answered).
//
//   npx vite-node bench/workspace-root/first-paint.bench.ts
//
// With LYRVAN_BENCH_BASELINE_PAGE set to the folder of another built page
// (an earlier state of the sources), both are measured in the same run, their
// loads taking turns, and the ratio of the medians is reported.
import { mkdirSync, writeFileSync } from 'node:fs';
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

const baselineDir = process.env.LYRVAN_BENCH_BASELINE_PAGE || '';
const pages = [{ name: 'this build', dir: await buildPage() }];
if (baselineDir) pages.unshift({ name: 'baseline', dir: baselineDir });
const sites = await Promise.all(pages.map((p) => servePage(p.dir)));
const svc = await startFakeService();
const browser = await launchBrowser();
const workspace: number[][] = pages.map(() => []);
const home: number[][] = pages.map(() => []);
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
mkdirSync(`${REPO}/bench/results`, { recursive: true });
// Alone, the figures of this build as before; with a baseline, both and their ratio.
const written = pages.length > 1 ? results : { runs: RUNS, ...(results.current as object) };
writeFileSync(`${REPO}/bench/results/workspace-first-paint.json`, JSON.stringify(written, null, 2));
