// The note graph's crawl in Chromium against the local service, every answer
// 50 ms late: 250 notes (from a vault of 300) and 100 notes, for growth. Per
// size: wall time next to the floor measured in the same run (the same
// listings, then the same files read by six bare fetch loops), the most reads
// the service saw in flight, and the longest main-thread task during the
// crawl (from a traced run). Then tagCounts, backlinksTo and resolveNote over
// 250 and 2,500 entries.
// Targets: wall time at most 1.15× the floor, never more than 6 reads in
// flight, no task over 50 ms, growth linear; queries under 1 ms at 250.
//
//   npx vite-node bench/notes/note-graph.bench.ts
import { mkdirSync, writeFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import type { Browser, Page } from 'playwright-core';
import { repo, startBenchRig } from '../chromium-rig';
import { startFakeService } from '../../tests/fake-service/server.mjs';
import { putNotes } from '../../tests/fake-service/note-fixtures.mjs';

const here = fileURLToPath(new URL('.', import.meta.url));
const ROUNDS = 5;
const LATENCY_MS = 50;
const FILE = '/api/mobile/vault/file';
const TOKEN = 'plx_local_sample_token_mira';
const TARGET_RATIO = 1.15;
const TARGET_TASK_MS = 50;
const TARGET_QUERY_MS = 1;

const svc = await startFakeService();
// 300 notes in one organisation (the crawl stops at 250), 100 in the other.
svc.data.vault.org_northwind = {};
svc.data.vault.org_fernhill = {};
putNotes(svc, 300, { org: 'org_northwind' });
putNotes(svc, 100, { org: 'org_fernhill' });
svc.switches.latencyMs = LATENCY_MS;
const sizes = [
  { notes: 250, org: 'org_northwind' },
  { notes: 100, org: 'org_fernhill' },
];

const rig = await startBenchRig(here);
const serviceOrigin = new URL(svc.url).origin;

async function openPage(): Promise<Page> {
  const page = await rig.newPage({ allow: (url) => url.origin === serviceOrigin });
  await page.goto(`${rig.origin}/graph-bench.html`);
  await page.waitForFunction(() => (window as unknown as { benchReady?: boolean }).benchReady === true, null, { timeout: 60_000 });
  return page;
}

type Run = { ms: number; entries: number; withTags?: number; publishes?: number; bytes?: number };
const run = (page: Page, bench: string, arg: unknown) =>
  page.evaluate(
    ([name, a]) => (window as unknown as { benches: Record<string, (x: unknown) => Promise<unknown>> }).benches[name as string](a),
    [bench, arg] as const,
  );

/** One run on a fresh page: its figures and the most reads in flight. */
async function measured(bench: 'crawl' | 'floor', org: string): Promise<Run & { reads: number }> {
  const page = await openPage();
  try {
    svc.gauge.reset();
    const r = (await run(page, bench, { base: svc.url, org, token: TOKEN })) as Run;
    return { ...r, reads: svc.gauge.highest(FILE) };
  } finally {
    await page.close();
  }
}

interface TraceEvent { name: string; ph: string; ts: number; dur?: number; pid: number; tid: number; args?: { name?: string } }

/** The longest task of the page's main thread between the crawl's marks, from a Chromium trace. */
async function longestTask(browser: Browser, org: string): Promise<number> {
  const page = await openPage();
  try {
    await browser.startTracing(page, { categories: ['toplevel', 'blink.user_timing', '__metadata'] });
    await run(page, 'crawl', { base: svc.url, org, token: TOKEN });
    const { traceEvents } = JSON.parse((await browser.stopTracing()).toString('utf8')) as { traceEvents: TraceEvent[] };
    const main = traceEvents.find((e) => e.name === 'thread_name' && e.args?.name === 'CrRendererMain' &&
      traceEvents.some((m) => m.name === 'crawl-start' && m.pid === e.pid));
    const mark = (name: string) => traceEvents.find((e) => e.name === name && e.pid === main?.pid)?.ts;
    const start = mark('crawl-start');
    const end = mark('crawl-end');
    if (!main || start === undefined || end === undefined) throw new Error('trace without the crawl marks');
    const tasks = traceEvents.filter((e) => e.pid === main.pid && e.tid === main.tid && e.ph === 'X' &&
      /RunTask$/.test(e.name) && e.ts + (e.dur ?? 0) >= start && e.ts <= end);
    return Math.max(0, ...tasks.map((e) => (e.dur ?? 0) / 1000));
  } finally {
    await page.close();
  }
}

const median = (xs: number[]) => [...xs].sort((a, b) => a - b)[xs.length >> 1];
const crawlResults: Array<Record<string, unknown>> = [];
let queryResults: Array<Record<string, number>> = [];
try {
  // A warm-up pair, so Vite's first transform and the browser's start-up are not counted.
  await measured('crawl', 'org_fernhill');
  await measured('floor', 'org_fernhill');
  for (const size of sizes) {
    const crawls: Array<Run & { reads: number }> = [];
    const floors: Array<Run & { reads: number }> = [];
    for (let i = 0; i < ROUNDS; i++) {
      crawls.push(await measured('crawl', size.org));
      floors.push(await measured('floor', size.org));
    }
    for (const c of crawls) if (c.entries !== size.notes || c.withTags !== size.notes) throw new Error(`crawl indexed ${c.entries} (${c.withTags} with tags)`);
    for (const f of floors) if (f.entries !== size.notes) throw new Error(`floor read ${f.entries}`);
    const task = await longestTask(rig.browser, size.org);
    const crawlMs = median(crawls.map((c) => c.ms));
    const floorMs = median(floors.map((f) => f.ms));
    crawlResults.push({
      notes: size.notes, crawlMs, floorMs, ratio: crawlMs / floorMs,
      crawlSamples: crawls.map((c) => c.ms), floorSamples: floors.map((f) => f.ms),
      maxReadsInFlight: Math.max(...crawls.map((c) => c.reads)), floorReadsInFlight: Math.max(...floors.map((f) => f.reads)),
      publishes: crawls[0].publishes, longestTaskMs: task,
    });
  }
  const page = await openPage();
  queryResults = (await run(page, 'queries', [250, 2_500])) as Array<Record<string, number>>;
  await page.close();
} finally {
  await rig.close();
  await svc.close();
}

const f1 = (n: unknown) => Number(n).toFixed(1);
for (const r of crawlResults) {
  console.log(
    `crawl of ${r.notes} notes, ${LATENCY_MS} ms latency: median ${f1(r.crawlMs)} ms, floor ${f1(r.floorMs)} ms ` +
      `(×${Number(r.ratio).toFixed(3)}); reads in flight at most ${r.maxReadsInFlight} (floor ${r.floorReadsInFlight}); ` +
      `${r.publishes} publishes; longest main-thread task ${f1(r.longestTaskMs)} ms`,
  );
}
const [big, small] = crawlResults as Array<{ crawlMs: number; floorMs: number; ratio: number; maxReadsInFlight: number; longestTaskMs: number }>;
console.log(`growth 100 → 250 notes: crawl ×${(big.crawlMs / small.crawlMs).toFixed(2)}, floor ×${(big.floorMs / small.floorMs).toFixed(2)} (linear is ×2.5)`);
for (const q of queryResults) {
  console.log(
    `queries over ${q.entries} entries: tagCounts ${q.tagCountsMs.toFixed(4)} ms (${q.tagCounts} tags), ` +
      `backlinksTo ${q.backlinksToMs.toFixed(4)} ms (${q.backlinksHub} notes), resolveNote ${q.resolveNoteMs.toFixed(4)} ms (last), ` +
      `${q.resolveMissingMs.toFixed(4)} ms (missing)`,
  );
}
const q250 = queryResults.find((q) => q.entries === 250)!;
const q2500 = queryResults.find((q) => q.entries === 2_500)!;
for (const k of ['tagCountsMs', 'backlinksToMs', 'resolveNoteMs']) {
  console.log(`${k.replace('Ms', '')} growth 250 → 2,500: ×${(q2500[k] / q250[k]).toFixed(1)} (linear is ×10)`);
}
const met = (ok: boolean) => (ok ? 'met' : 'NOT met');
console.log(`target: wall time ≤ ${TARGET_RATIO}× the floor: ${met(crawlResults.every((r) => Number(r.ratio) <= TARGET_RATIO))}`);
console.log(`target: ≤ 6 reads in flight: ${met(crawlResults.every((r) => Number(r.maxReadsInFlight) <= 6))}`);
console.log(`target: no task over ${TARGET_TASK_MS} ms: ${met(crawlResults.every((r) => Number(r.longestTaskMs) <= TARGET_TASK_MS))}`);
console.log(`target: queries < ${TARGET_QUERY_MS} ms at 250: ${met(['tagCountsMs', 'backlinksToMs', 'resolveNoteMs'].every((k) => q250[k] < TARGET_QUERY_MS))}`);
mkdirSync(`${repo}/bench/results`, { recursive: true });
writeFileSync(
  `${repo}/bench/results/notes-graph.json`,
  JSON.stringify({ latencyMs: LATENCY_MS, targetRatio: TARGET_RATIO, crawl: crawlResults, queries: queryResults }, null, 2),
);
