// The document registry's reads in Chromium against the local service, every
// answer 5 ms late, with 100 records of each registry kind and 500 or 1,000
// documents in the library:
//  - the Documents surface's load path: seedRegistry finding the four
//    markers, then the five lists at once (4 + 5 + 900 requests at 500);
//  - the wizard's four lists (4 + 400 requests);
// each next to its floor measured in the same run: the same GETs by bare
// fetch loops at the same concurrency (the folders at once, each folder's
// files by as many loops as the registry keeps reads in flight), bodies read
// as text, nothing parsed. CORS preflights the browser sends (its preflight
// cache holds fewer entries than the 1,000-document library has files) are
// counted apart; they fall on both sides alike.
// Targets: at most 1.15× the floor; 909 requests for the surface at 500;
// the surface at 1,000 documents at most 2.2× its time at 500.
// Results go to bench/results/documents-registry.json.
//
//   npx vite-node bench/documents/registry.bench.ts
import { mkdirSync, writeFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import type { Page } from 'playwright-core';
import { repo, startBenchRig } from '../chromium-rig';
import { startFakeService } from '../../tests/fake-service/server.mjs';
import { fillRegistry } from './registry-fixture';

const here = fileURLToPath(new URL('.', import.meta.url));
const ROUNDS = Number(process.env.LYRVAN_BENCH_RUNS) || 7;
const LATENCY_MS = 5;
const PER_KIND = 100;
const TOKEN = 'plx_local_sample_token_mira';
const TARGET_RATIO = 1.15;
const TARGET_GROWTH = 2.2;

const svc = await startFakeService();
const sizes = [
  { documents: 500, org: 'org_northwind' },
  { documents: 1000, org: 'org_fernhill' },
];

const folderSets = Object.fromEntries(sizes.map((s) => [s.org, fillRegistry(svc, s.org, s.documents, PER_KIND)]));
svc.switches.latencyMs = LATENCY_MS;

const rig = await startBenchRig(here);
const serviceOrigin = new URL(svc.url).origin;
type Run = { ms: number; records: number[] };

const call = (page: Page, name: string, ...args: unknown[]) =>
  page.evaluate(
    ([n, a]) => (window as unknown as { benches: Record<string, (...x: unknown[]) => Promise<unknown>> }).benches[n as string](...(a as unknown[])),
    [name, args] as const,
  ) as Promise<Run>;

/** One measured call: its time, and the requests the service saw (preflights apart). */
async function counted(page: Page, name: string, ...args: unknown[]) {
  svc.log.clear();
  const t = Date.now();
  const run = await call(page, name, ...args).catch((e) => {
    console.error(`${name} failed after ${Date.now() - t} ms, ${svc.log.entries.length} requests seen`);
    throw e;
  });
  const requests = svc.log.entries.filter((e) => e.method !== 'OPTIONS').length;
  const preflights = svc.log.entries.length - requests;
  return { ...run, requests, preflights };
}

const median = (xs: number[]) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

// A page without request routing: a routed page pauses every request in the
// driver, which would be most of what is measured here. The bench page asks
// nothing of any other origin than its own and the service's.
const page = await rig.browser.newPage();
page.on('request', (req) => {
  const origin = new URL(req.url()).origin;
  if (origin !== rig.origin && origin !== serviceOrigin) throw new Error(`the bench page asked ${req.url()}`);
});
let failures = 0;
page.on('requestfailed', (req) => {
  if (failures++ < 3) console.error('request failed:', req.failure()?.errorText, req.method(), req.url());
});
page.on('pageerror', (e) => console.error('page error:', e.message));
const results: Record<string, unknown> = { latencyMs: LATENCY_MS, perKind: PER_KIND, rounds: ROUNDS };
const surfaceMedians: Record<number, number> = {};
try {
  for (const { documents, org } of sizes) {
    const target = { base: svc.url, org, token: TOKEN };
    const folders = folderSets[org];
    const wizardFolders = Object.fromEntries(Object.entries(folders).filter(([f]) => f !== 'documents/library'));
    const rows = { surface: [] as number[], surfaceFloor: [] as number[], wizard: [] as number[], wizardFloor: [] as number[] };
    const ratios = { surface: [] as number[], wizard: [] as number[] };
    let requests = { surface: 0, surfaceFloor: 0, wizard: 0, wizardFloor: 0 };
    let preflights = 0;
    // Round -1 warms the page, the module cache and the preflight cache.
    for (let round = -1; round < ROUNDS; round++) {
      console.error(`  … ${documents} documents, round ${round < 0 ? 'warm-up' : round + 1}`);
      await page.goto(`${rig.origin}/registry-bench.html`);
      await page.waitForFunction(() => (window as unknown as { benchReady?: boolean }).benchReady === true, null, { timeout: 60_000 });
      const readers = (await call(page, 'setup', target)) as unknown as number;
      // Taking turns, so neither side always goes first.
      const floorFirst = round % 2 === 0;
      const sf = floorFirst ? await counted(page, 'floor', target, folders, true, readers) : null;
      const s = await counted(page, 'surface');
      const sf2 = sf ?? (await counted(page, 'floor', target, folders, true, readers));
      const wf = floorFirst ? await counted(page, 'floor', target, wizardFolders, false, readers) : null;
      const w = await counted(page, 'wizard');
      const wf2 = wf ?? (await counted(page, 'floor', target, wizardFolders, false, readers));
      const want = [documents, PER_KIND, PER_KIND, PER_KIND, PER_KIND];
      if (s.records.join() !== want.join() || w.records.join() !== want.slice(1).join()) throw new Error(`lists of ${s.records} / ${w.records}`);
      if (round < 0) continue;
      rows.surface.push(s.ms);
      rows.surfaceFloor.push(sf2.ms);
      rows.wizard.push(w.ms);
      rows.wizardFloor.push(wf2.ms);
      ratios.surface.push(s.ms / sf2.ms);
      ratios.wizard.push(w.ms / wf2.ms);
      requests = { surface: s.requests, surfaceFloor: sf2.requests, wizard: w.requests, wizardFloor: wf2.requests };
      preflights = Math.max(preflights, s.preflights, w.preflights, sf2.preflights, wf2.preflights);
    }
    surfaceMedians[documents] = median(rows.surface);
    const figure = (k: keyof typeof rows) => ({ median: median(rows[k]), samples: rows[k] });
    results[`at${documents}`] = {
      surface: figure('surface'), surfaceFloor: figure('surfaceFloor'), surfaceRatio: median(ratios.surface),
      wizard: figure('wizard'), wizardFloor: figure('wizardFloor'), wizardRatio: median(ratios.wizard),
      requests, preflightsSeen: preflights,
    };
    const ms = (x: number) => `${x.toFixed(1)} ms`;
    console.log(`${documents} documents, ${PER_KIND} records per kind, ${LATENCY_MS} ms a request:`);
    console.log(`  surface load  ${ms(median(rows.surface))}  floor ${ms(median(rows.surfaceFloor))}  ratio ${median(ratios.surface).toFixed(2)}× (target ≤ ${TARGET_RATIO}×) ${median(ratios.surface) <= TARGET_RATIO ? 'met' : 'NOT met'}  requests ${requests.surface} (floor ${requests.surfaceFloor})`);
    console.log(`  wizard lists  ${ms(median(rows.wizard))}  floor ${ms(median(rows.wizardFloor))}  ratio ${median(ratios.wizard).toFixed(2)}× (target ≤ ${TARGET_RATIO}×) ${median(ratios.wizard) <= TARGET_RATIO ? 'met' : 'NOT met'}  requests ${requests.wizard} (floor ${requests.wizardFloor})`);
    if (preflights) console.log(`  (CORS preflights seen in a measured run: ${preflights})`);
  }
  const growth = surfaceMedians[1000] / surfaceMedians[500];
  results.growth = growth;
  const want909 = (results.at500 as { requests: { surface: number } }).requests.surface;
  console.log(`surface requests at 500 documents: ${want909} (target 909) ${want909 === 909 ? 'met' : 'NOT met'}`);
  console.log(`surface load 1,000 vs 500 documents: ${growth.toFixed(2)}× (target ≤ ${TARGET_GROWTH}×) ${growth <= TARGET_GROWTH ? 'met' : 'NOT met'}`);
  results.targets = { ratio: TARGET_RATIO, requests: 909, growth: TARGET_GROWTH };
  mkdirSync(`${repo}/bench/results`, { recursive: true });
  writeFileSync(`${repo}/bench/results/documents-registry.json`, JSON.stringify(results, null, 2));
} finally {
  await rig.close();
  await svc.close();
}
