// The Documents surface in Chromium against the local service, every answer
// 5 ms late, with 100 records of each registry kind and 500 or 1,000
// documents in the library (a quarter without a project, half of "prj_atlas",
// a quarter of "prj_field"):
//  - navigation: the surface mounted for "#/documents" until its library of
//    all the documents is painted (the cards in view drawn), next to the floor measured in the same run: the
//    registry's own seeding and five lists with no view, on a page of its own;
//  - the wizard opened from the rail until step 0's grid of 100 standards is
//    painted, next to the registry's own four lists;
//  - a change of the project scope over the painted library, from the start
//    of its frame to the end of that frame's paint: the renderer main thread's
//    own time (thread time, which leaves out waiting for a CPU on a shared
//    machine) and, beside it, the wall time.
// Targets: each load at most 1.2× its floor plus 50 ms; the scope change's
// p95 of main-thread time under 16 ms; the surface at 1,000 documents at most 2.2× its time at 500.
//
//   npx vite-node bench/documents/surface.bench.ts
import { fileURLToPath } from 'node:url';
import type { Page } from 'playwright-core';
import { startFakeService } from '../../tests/fake-service/server.mjs';
import { busyBetweenMarks, startBenchRig } from '../chromium-rig';
import { median, reportFigures, type Figure } from '../figures';
import { fillRegistry } from './registry-fixture';

const here = fileURLToPath(new URL('.', import.meta.url));
const ROUNDS = Number(process.env.LYRVAN_BENCH_RUNS) || 5;
const LATENCY_MS = 5;
const PER_KIND = 100;
const TOKEN = 'plx_local_sample_token_mira';
const RATIO = 1.2;
const SLACK_MS = 50;
const FRAME_MS = 16;
const GROWTH = 2.2;
const PROJECTS = ['', 'prj_atlas', 'prj_field', 'prj_atlas'];
// Scope changes per round: all work, Atlas, Field and back, over and over.
const SCOPES = Array.from({ length: 24 }, (_, i) => ['prj_atlas', 'prj_field', ''][i % 3]);

const svc = await startFakeService();
const sizes = [
  { documents: 500, org: 'org_northwind' },
  { documents: 1000, org: 'org_fernhill' },
];
for (const s of sizes) fillRegistry(svc, s.org, s.documents, PER_KIND, (i) => PROJECTS[i % PROJECTS.length]);
svc.switches.latencyMs = LATENCY_MS;

const rig = await startBenchRig(here);
const serviceOrigin = new URL(svc.url).origin;
const page: Page = await rig.newPage({ viewport: { width: 1360, height: 900 }, allow: (u) => u.origin === serviceOrigin });
page.on('pageerror', (e) => console.error('page error:', e.message));

const TRACE = !!process.env.LYRVAN_BENCH_TRACE;
const call = async <T>(name: string, ...args: unknown[]) => {
  const t = Date.now();
  const out = await page.evaluate(
    ([n, a]) => (window as unknown as { benches: Record<string, (...x: unknown[]) => Promise<unknown>> }).benches[n as string](...(a as unknown[])),
    [name, args] as const,
  );
  if (TRACE) console.error(`    ${name}: ${Date.now() - t} ms`);
  return out as T;
};

async function freshPage(target: { base: string; org: string; token: string }) {
  await page.goto(`${rig.origin}/surface-bench.html`);
  await page.waitForFunction(() => (window as unknown as { benchReady?: boolean }).benchReady === true, null, { timeout: 60_000 });
  await call('setup', target);
}

const p95 = (xs: number[]) => [...xs].sort((a, b) => a - b)[Math.min(xs.length - 1, Math.ceil(xs.length * 0.95) - 1)];
const figures: Figure[] = [];
const surfaceMedians: Record<number, number> = {};
try {
  for (const { documents, org } of sizes) {
    const target = { base: svc.url, org, token: TOKEN };
    const rows = { surface: [] as number[], surfaceFloor: [] as number[], wizard: [] as number[], wizardFloor: [] as number[], scope: [] as number[], scopeBusy: [] as number[] };
    // Round -1 warms the module cache and the preflight cache.
    for (let round = -1; round < ROUNDS; round++) {
      console.error(`  … ${documents} documents, round ${round < 0 ? 'warm-up' : round + 1}`);
      const floorFirst = round % 2 === 0;
      let sf = { ms: NaN };
      const measureFloor = async () => {
        await freshPage(target);
        const f = await call<{ ms: number; records: number[] }>('surfaceFloor');
        if (f.records.join() !== [documents, PER_KIND, PER_KIND, PER_KIND, PER_KIND].join()) throw new Error(`floor lists of ${f.records}`);
        sf = f;
      };
      if (floorFirst) await measureFloor();
      await freshPage(target);
      const s = await call<{ ms: number }>('surface', documents);
      // The wizard and its floor on the same page, taking turns.
      const wf1 = floorFirst ? await call<{ ms: number }>('wizardFloor') : null;
      const w = await call<{ ms: number }>('wizard', PER_KIND);
      const wf = wf1 ?? (await call<{ ms: number }>('wizardFloor'));
      const { result: sc, busy } = await busyBetweenMarks(page, ['scope'], () => call<{ times: number[]; shown: number[]; drawn: number[] }>('scopeChanges', SCOPES));
      const want = { prj_atlas: documents * 0.75, prj_field: documents * 0.5, '': documents };
      if (sc.shown.some((n, i) => n !== want[SCOPES[i] as keyof typeof want])) throw new Error(`cards after the scope changes: ${sc.shown}`);
      if (sc.drawn.some((n, i) => n === 0 || n > sc.shown[i])) throw new Error(`cards drawn after the scope changes: ${sc.drawn}`);
      await call('unmount');
      if (!floorFirst) await measureFloor();
      if (round < 0) continue;
      rows.surface.push(s.ms);
      rows.surfaceFloor.push(sf.ms);
      rows.wizard.push(w.ms);
      rows.wizardFloor.push(wf.ms);
      rows.scope.push(...sc.times);
      rows.scopeBusy.push(...busy.scope);
    }
    surfaceMedians[documents] = median(rows.surface);
    const sFloor = median(rows.surfaceFloor);
    const wFloor = median(rows.wizardFloor);
    figures.push(
      { what: `navigation to the library of ${documents} cards until it is painted`, value: median(rows.surface), floor: sFloor, unit: 'ms', atMost: RATIO * sFloor + SLACK_MS, floorIs: 'seeding and the five lists, no view' },
      { what: `wizard open until step 0's grid is painted (${documents} documents)`, value: median(rows.wizard), floor: wFloor, unit: 'ms', atMost: RATIO * wFloor + SLACK_MS, floorIs: 'the four lists, no view' },
      { what: `project-scope change over ${documents} cards, p95 of the main thread's time to its paint`, value: p95(rows.scopeBusy), unit: 'ms', atMost: FRAME_MS },
      { what: `project-scope change over ${documents} cards, p95 of the wall time to its paint (a shared machine's waits included)`, value: p95(rows.scope), unit: 'ms' },
    );
  }
  figures.push({
    what: 'navigation at 1,000 documents vs 500',
    value: surfaceMedians[1000],
    floor: surfaceMedians[500],
    unit: 'ms',
    maxRatio: GROWTH,
    floorIs: 'the same at 500 documents',
  });
  reportFigures('documents-surface', figures);
} finally {
  await rig.close();
  await svc.close();
}
