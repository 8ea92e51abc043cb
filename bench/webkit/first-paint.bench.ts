// Exec to the workspace's first paint after a pasted-token sign-in: the real
// program under WebKitWebDriver, next to the same flow in Chromium (the built
// page, the fake shell of the browser tests, so the page takes the same
// desktop branch) against the same local service in the same run; median of
// 5 each, from fresh folders and an empty credential store. Also where the
// time goes: exec to navigation start, to the first contentful paint, the
// driver's typing, and submit to the workspace's first paint.
// Run inside scripts/with-desktop-session.sh after `make build` (the
// program's API base names the port the service takes here).
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { buildPage, installFakeShell, launchBrowser, servePage } from '../../tests/e2e/harness';
import { startFakeService } from '../../tests/fake-service/server.mjs';
import { APP_ID, Program, REPO, SAMPLE_TOKEN } from '../../tests/e2e-webkit/program';

const RUNS = 5;
const build = resolve(REPO, process.env.BUILD || 'build');
const exe = join(build, 'lyrvan-desktop');

function apiPort(): number {
  const cache = readFileSync(join(build, 'CMakeCache.txt'), 'utf8');
  const m = /^LYRVAN_API_BASE:STRING=http:\/\/127\.0\.0\.1:(\d+)\/?$/m.exec(cache);
  if (!m) throw new Error('the build has no loopback API base; configure it as `make build` does');
  return Number(m[1]);
}

/**
 * In the page, on the login screen: notes (epoch ms) when the token form is
 * submitted and the frame in which the workspace's top bar first shows (the
 * first animation-frame callback after it is in the document).
 */
function watchWorkspace() {
  const w = window as unknown as { __bench: { submit: number; paint: number } };
  const now = () => performance.timeOrigin + performance.now();
  w.__bench = { submit: 0, paint: 0 };
  document.addEventListener('submit', () => (w.__bench.submit ||= now()), true);
  const check = () => {
    if (!document.querySelector('.plx-shell .plx-topbar')) return false;
    requestAnimationFrame(() => (w.__bench.paint ||= now()));
    return true;
  };
  const mo = new MutationObserver(() => check() && mo.disconnect());
  mo.observe(document, { childList: true, subtree: true });
}

function pageTimes() {
  const fcp = performance.getEntriesByType('paint').find((e) => e.name === 'first-contentful-paint');
  return { navigation: performance.timeOrigin, fcp: fcp ? performance.timeOrigin + fcp.startTime : NaN };
}

interface Run {
  total: number;
  toNavigation: number;
  toFirstPaint: number;
  typing: number;
  submitToPaint: number;
}

function runOf(exec: number, t: { navigation: number; fcp: number }, login: number, marks: { submit: number; paint: number }): Run {
  return {
    total: marks.paint - exec,
    toNavigation: t.navigation - exec,
    toFirstPaint: t.fcp - exec,
    typing: marks.submit - login,
    submitToPaint: marks.paint - marks.submit,
  };
}

async function programRun(service: Awaited<ReturnType<typeof startFakeService>>, i: number): Promise<Run> {
  try {
    execFileSync('secret-tool', ['clear', 'service', APP_ID], { stdio: 'ignore' });
  } catch {
    // Nothing stored.
  }
  const root = mkdtempSync(join(process.env.LYRVAN_SESSION_ROOT ?? tmpdir(), `bench-webkit-${i}-`));
  const app = await Program.start(exe, `bench-${i}`, root, service);
  try {
    await app.click({ text: 'Connect with an access token' });
    const login = Date.now();
    await app.evaluate(watchWorkspace);
    await app.type('#login-token', SAMPLE_TOKEN);
    await app.click({ role: 'button', name: 'Connect' });
    const marks = await app.waitFor('the workspace paint', () => {
      const b = (window as unknown as { __bench: { submit: number; paint: number } }).__bench;
      return b.paint ? b : null;
    }, [], 30_000);
    return runOf(app.launchedAt, await app.evaluate(pageTimes), login, marks!);
  } finally {
    await app.end();
    rmSync(root, { recursive: true, force: true });
  }
}

async function chromiumRun(siteUrl: string, serviceUrl: string): Promise<Run> {
  const exec = Date.now();
  const browser = await launchBrowser();
  try {
    await installFakeShell(browser.context);
    await browser.context.addInitScript((url: string) => {
      if (window === window.top) localStorage.setItem('lyrvan.api.base', url);
    }, serviceUrl);
    await browser.context.route(/fonts\.(googleapis|gstatic)\.com/, (route) => route.abort());
    const page = await browser.context.newPage();
    await page.goto(siteUrl);
    await page.click('text=Connect with an access token');
    const login = Date.now();
    await page.evaluate(watchWorkspace);
    await page.fill('#login-token', SAMPLE_TOKEN);
    await page.click('.login-advanced button[type="submit"]');
    await page.waitForFunction(() => (window as unknown as { __bench: { paint: number } }).__bench.paint > 0, null, { timeout: 30_000 });
    const marks = await page.evaluate(() => (window as unknown as { __bench: { submit: number; paint: number } }).__bench);
    return runOf(exec, await page.evaluate(pageTimes), login, marks);
  } finally {
    await browser.close();
  }
}

const median = (xs: number[]) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

async function main() {
  const service = await startFakeService({ port: apiPort(), quiet: true });
  const site = await servePage(await buildPage(), { coldAssets: true });
  try {
    // One warm-up of each: disk caches, the keyring's first unlock, the page build.
    await programRun(service, 0);
    await chromiumRun(site.url, service.url);
    const program: Run[] = [];
    const chromium: Run[] = [];
    for (let i = 1; i <= RUNS; i++) {
      program.push(await programRun(service, i));
      chromium.push(await chromiumRun(site.url, service.url));
    }
    const keys: Array<keyof Run> = ['total', 'toNavigation', 'toFirstPaint', 'typing', 'submitToPaint'];
    const med = (runs: Run[]) => Object.fromEntries(keys.map((k) => [k, median(runs.map((r) => r[k]))])) as unknown as Run;
    const p = med(program);
    const c = med(chromium);
    const f = (n: number) => (Number.isFinite(n) ? `${n.toFixed(0)} ms` : 'n/a');
    const line = (label: string, k: keyof Run) =>
      console.log(`  ${label.padEnd(34)} program ${f(p[k]).padStart(8)}   chromium ${f(c[k]).padStart(8)}   ratio ${(p[k] / c[k]).toFixed(2)}`);
    console.log(`exec → workspace first paint after a pasted-token sign-in, median of ${RUNS} (target: program ≤ 1.5 × chromium)`);
    line('exec → workspace first paint', 'total');
    line('  exec → navigation start', 'toNavigation');
    line('  exec → first contentful paint', 'toFirstPaint');
    line('  typing the token (the driver)', 'typing');
    line('  submit → workspace first paint', 'submitToPaint');
    console.log(`  program runs: ${program.map((r) => f(r.total)).join(', ')}; chromium runs: ${chromium.map((r) => f(r.total)).join(', ')}`);
    mkdirSync(join(REPO, 'bench/results'), { recursive: true });
    writeFileSync(
      join(REPO, 'bench/results/webkit-first-paint.json'),
      JSON.stringify({ runs: RUNS, ratio: p.total / c.total, program: { median: p, each: program }, chromium: { median: c, each: chromium } }, null, 2) + '\n',
    );
  } finally {
    await site.close();
    await service.close();
  }
}

main().then(
  () => process.exit(0),
  (err) => {
    console.error(err instanceof Error ? err.stack : err);
    process.exit(1);
  },
);
