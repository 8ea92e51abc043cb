// A window resize with Ask, a cited document and the presence panel on
// screen: the built page against the local service in Chromium, the window
// narrowed from 1920 to 900 px in 20 px steps, one step a frame, taken in a
// trace. Reported per frame of the main thread: its length and how many
// layouts it ran; the floor is the same resize of the layout before the room
// rule (the page built from FLOOR_REF, or LYRVAN_BENCH_BASELINE_PAGE), in the
// same run, the two taking turns. Targets: the longest frame at most 1.2× the
// floor's, and one layout a frame.
//
//   npx vite-node bench/workspace-root/room-resize.bench.ts
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, renameSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { chromium, type Browser, type Page } from 'playwright-core';
import { groundedAnswer } from '../../tests/fake-service/fixtures/ask-streams.mjs';
import { buildPage, CHROMIUM, CHROMIUM_ARGS, pointPageAt, REPO, servePage, startFakeService, type FakeService } from '../../tests/e2e/harness';

/** The last commit of the layout before the room rule. */
const FLOOR_REF = process.env.LYRVAN_BENCH_FLOOR_REF || '54d0be7';
const ROUNDS = Number(process.env.LYRVAN_BENCH_RUNS) || 5;
const TOKEN = 'plx_local_sample_token_mira';
const FROM = 1920;
const TO = 900;
const STEP = 20;
const TARGET_RATIO = 1.2;

/** The page as it was at REF, built once into bench/out/. */
async function floorPage(ref: string): Promise<string> {
  const out = join(REPO, 'bench/out', `page-${ref}`);
  if (existsSync(join(out, 'index.html'))) return out;
  mkdirSync(join(REPO, 'bench/out'), { recursive: true });
  const tree = mkdtempSync(join(REPO, 'bench/out', 'tree-'));
  try {
    const archive = execFileSync('git', ['-C', REPO, 'archive', '--format=tar', ref, 'web', 'assets', 'vite.config.ts'], { maxBuffer: 256 * 1024 * 1024 });
    execFileSync('tar', ['-x', '-C', tree], { input: archive });
    symlinkSync(join(REPO, 'node_modules'), join(tree, 'node_modules'));
    process.env.LYRVAN_LOOPBACK = '1';
    process.env.LYRVAN_API_BASE = '';
    const { build } = await import('vite');
    const scratch = join(tree, 'dist');
    await build({ configFile: join(tree, 'vite.config.ts'), root: join(tree, 'web'), logLevel: 'warn', build: { outDir: scratch, emptyOutDir: true } });
    renameSync(scratch, out);
    return out;
  } finally {
    rmSync(tree, { recursive: true, force: true });
  }
}

interface TraceEvent {
  name: string;
  ph: string;
  ts: number;
  dur?: number;
  pid: number;
  tid: number;
  args?: { name?: string };
}

interface Frames {
  /** Main-thread time of each frame's task, in ms. */
  lengths: number[];
  /** Layouts each frame ran. */
  layouts: number[];
}

/**
 * The frames of the renderer's main thread: each task in which a frame began,
 * its length and the layouts inside it.
 */
function framesOf(events: TraceEvent[]): Frames {
  const main = events.find((e) => e.ph === 'M' && e.name === 'thread_name' && e.args?.name === 'CrRendererMain');
  if (!main) throw new Error('no renderer main thread in the trace');
  const on = events.filter((e) => e.pid === main.pid && e.tid === main.tid);
  const tasks = on.filter((e) => e.name === 'RunTask' && e.ph === 'X' && e.dur !== undefined).sort((a, b) => a.ts - b.ts);
  const begins = on.filter((e) => e.name === 'BeginMainThreadFrame');
  const layouts = on.filter((e) => e.name === 'Layout' && e.ph === 'X');
  const inside = (t: TraceEvent, e: TraceEvent) => e.ts >= t.ts && e.ts <= t.ts + (t.dur ?? 0);
  const frames: Frames = { lengths: [], layouts: [] };
  for (const t of tasks) {
    if (!begins.some((b) => inside(t, b))) continue;
    frames.lengths.push((t.dur ?? 0) / 1000);
    frames.layouts.push(layouts.filter((l) => inside(t, l)).length);
  }
  return frames;
}

const frame = (page: Page) => page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));

/** Ask with its answer, the cited document in the canvas and a question typed, at the widest window. */
async function arrange(browser: Browser, url: string, svc: FakeService): Promise<Page> {
  const context = await browser.newContext({ viewport: { width: FROM, height: 1080 } });
  await pointPageAt(context, svc.url, {
    'lyrvan.tok.access': TOKEN,
    'lyrvan.tok.expires_at': String(Date.now() + 864e5),
    'lyrvan.active.org': 'org_northwind',
  });
  await context.route(/fonts\.(googleapis|gstatic)\.com/, (route) => route.abort());
  const page = await context.newPage();
  await page.goto(url + '#/ask');
  await page.waitForSelector('.ask-input', { timeout: 30_000 });
  await page.waitForFunction(() => document.querySelector('.ask-model-name')?.textContent === 'Pallix Large');
  svc.chat.scripts.push(groundedAnswer());
  await page.fill('.ask-input', 'What did we decide about the launch?');
  await page.press('.ask-input', 'Enter');
  await page.waitForFunction(() => document.querySelector('.ask-live')?.textContent === 'Answer ready.', null, { timeout: 30_000 });
  await page.waitForSelector('aside.viewer-canvas .viewer-host.is-ready', { timeout: 30_000 });
  await page.fill('.ask-input', 'And who signs off the desktop date?');
  await frame(page);
  return page;
}

/** One resize from the widest window to the narrowest, a step a frame, traced. */
async function resize(browser: Browser, page: Page): Promise<Frames> {
  await page.setViewportSize({ width: FROM, height: 1080 });
  await frame(page);
  await frame(page);
  await browser.startTracing(page, {
    categories: ['devtools.timeline', 'disabled-by-default-devtools.timeline', 'disabled-by-default-devtools.timeline.frame', 'toplevel'],
  });
  for (let width = FROM - STEP; width >= TO; width -= STEP) {
    await page.setViewportSize({ width, height: 1080 });
    await frame(page);
  }
  await frame(page);
  const trace = JSON.parse((await browser.stopTracing()).toString('utf8')) as { traceEvents: TraceEvent[] };
  return framesOf(trace.traceEvents);
}

const median = (xs: number[]) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

const baselineDir = process.env.LYRVAN_BENCH_BASELINE_PAGE || (await floorPage(FLOOR_REF));
const pages = [
  { name: `floor (${process.env.LYRVAN_BENCH_BASELINE_PAGE ? 'baseline page' : FLOOR_REF})`, dir: baselineDir },
  { name: 'this build', dir: await buildPage() },
];
const sites = await Promise.all(pages.map((p) => servePage(p.dir, { coldAssets: true })));
const svc = await startFakeService();
const browser = await chromium.launch({ executablePath: CHROMIUM, headless: true, args: CHROMIUM_ARGS });
const runs: Frames[][] = pages.map(() => []);
try {
  const tabs = [];
  for (const [i] of pages.entries()) tabs.push(await arrange(browser, sites[i].url, svc));
  // A warm-up resize each, then rounds taking turns in alternating order.
  for (const [i, tab] of tabs.entries()) await resize(browser, tab).then(() => i);
  for (let round = 0; round < ROUNDS; round++) {
    const order = round % 2 ? [1, 0] : [0, 1];
    for (const i of order) runs[i].push(await resize(browser, tabs[i]));
  }
} finally {
  await browser.close();
  await Promise.all(sites.map((s) => s.close()));
  await svc.close();
}

const results = pages.map((p, i) => {
  const lengths = runs[i].flatMap((r) => r.lengths);
  const layouts = runs[i].flatMap((r) => r.layouts);
  return {
    name: p.name,
    frames: lengths.length / ROUNDS,
    longestFrameMs: Math.max(...runs[i].map((r) => Math.max(...r.lengths))),
    // The longest frame of each round, at its median: one slow round of a busy machine does not decide.
    longestFrameMedianMs: median(runs[i].map((r) => Math.max(...r.lengths))),
    medianFrameMs: median(lengths),
    mostLayoutsInAFrame: Math.max(...layouts),
    framesWithMoreThanOneLayout: layouts.filter((n) => n > 1).length / ROUNDS,
    layoutsPerResize: layouts.reduce((a, b) => a + b, 0) / ROUNDS,
  };
});
for (const r of results) {
  console.log(
    `${r.name}: ${r.frames} frames a resize; longest frame ${r.longestFrameMedianMs.toFixed(1)} ms (median of ${ROUNDS} rounds; worst ${r.longestFrameMs.toFixed(1)} ms), ` +
      `median frame ${r.medianFrameMs.toFixed(2)} ms; ${r.layoutsPerResize} layouts a resize, at most ${r.mostLayoutsInAFrame} in a frame, ` +
      `${r.framesWithMoreThanOneLayout} frames with more than one`,
  );
}
const [floor, current] = results;
const ratio = current.longestFrameMedianMs / floor.longestFrameMedianMs;
console.log(`longest frame, this build / floor: ${ratio.toFixed(2)}× (target ≤ ${TARGET_RATIO}×): ${ratio <= TARGET_RATIO ? 'met' : 'NOT met'}`);
console.log(`one layout a frame: ${current.mostLayoutsInAFrame <= 1 ? 'met' : `NOT met (${current.framesWithMoreThanOneLayout} frames a resize with more)`}`);
mkdirSync(join(REPO, 'bench/results'), { recursive: true });
writeFileSync(
  join(REPO, 'bench/results/workspace-room-resize.json'),
  JSON.stringify({ from: FROM, to: TO, step: STEP, rounds: ROUNDS, targetRatio: TARGET_RATIO, ratio, results }, null, 2),
);
