// Navigation start to the workspace's first paint, signed in, against the
// local service with its sample organisation, in Chromium: the built page,
// ten fresh loads, median and spread. Also reported: the first frame in which
// Home's headline carries the day (its four lists answered).
//
//   npx vite-node bench/workspace-root/first-paint.bench.ts
import { mkdirSync, writeFileSync } from 'node:fs';
import { buildPage, launchBrowser, pointPageAt, REPO, servePage, startFakeService } from '../../tests/e2e/harness';

const RUNS = 10;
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

const site = await servePage(await buildPage());
const svc = await startFakeService();
const browser = await launchBrowser();
const workspace: number[] = [];
const home: number[] = [];
try {
  await pointPageAt(browser.context, svc.url, {
    'lyrvan.tok.access': TOKEN,
    'lyrvan.tok.expires_at': String(Date.now() + 864e5),
    'lyrvan.active.org': 'org_northwind',
  });
  await browser.context.route(/fonts\.(googleapis|gstatic)\.com/, (route) => route.abort());
  await browser.context.addInitScript(watchPaints);
  // One warm-up load, so the browser's own start-up is not counted.
  for (let run = -1; run < RUNS; run++) {
    const page = await browser.context.newPage();
    await page.goto(site.url + '#/home');
    await page.waitForFunction(() => {
      const m = (window as unknown as { __marks: Record<string, number> }).__marks;
      return m.workspace !== undefined && m.home !== undefined;
    }, null, { timeout: 30_000 });
    const marks = await page.evaluate(() => (window as unknown as { __marks: Record<string, number> }).__marks);
    if (run >= 0) {
      workspace.push(marks.workspace);
      home.push(marks.home);
    }
    await page.close();
  }
} finally {
  await browser.close();
  await site.close();
  await svc.close();
}

const fmt = (xs: number[]) => `median ${median(xs).toFixed(1)} ms (min ${Math.min(...xs).toFixed(1)}, max ${Math.max(...xs).toFixed(1)})`;
console.log(`navigation start → workspace first paint, ${RUNS} loads: ${fmt(workspace)}`);
console.log(`navigation start → Home headline with the day:  ${fmt(home)}`);
mkdirSync(`${REPO}/bench/results`, { recursive: true });
writeFileSync(
  `${REPO}/bench/results/workspace-first-paint.json`,
  JSON.stringify({ runs: RUNS, workspaceMs: { median: median(workspace), samples: workspace }, homeMs: { median: median(home), samples: home } }, null, 2),
);
