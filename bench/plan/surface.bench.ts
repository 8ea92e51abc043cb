// The Plan screen in Chromium.
//
//   npx vite-node bench/plan/surface.bench.ts
//
// A search keystroke with the List mounted, from the input to the frame after
// it (its renders, style and layout, and the wait for the display's beat), at
// 10,000 and 50,000 items, typed and deleted again, beside the floor of one
// lower-case `includes` pass over the titles in the same turn. Targets: p95
// under 50 ms at 10,000; the surface's filter of its sorted list at most 4
// times the floor (its median); the keystroke at 50,000 within 6 times the
// one at 10,000 (p95). The due-date sort itself runs once per plan or order
// change, not per key, and is printed beside them.
//
// Auto-schedule writing 1,000 items to the local service (no latency), from
// the menu press to its toast, beside the same PUT bodies sent one after
// another through `putJson` in the same page; the two take turns. Targets: at
// most 1.5 times the floor (medians), and no frame longer than 50 ms during
// the run. Missed targets are printed, not fatal.
import { mkdirSync, writeFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { startFakeService } from '../../tests/e2e/harness';
import { repo, startBenchRig } from '../chromium-rig';
import { median, p95, verdict } from './figures';

const here = fileURLToPath(new URL('.', import.meta.url));
const TOKEN = 'plx_local_sample_token_mira';
const ROUNDS = 5;

type W = {
  keystrokes(n: number, text: string, rounds: number): Promise<{ key: number[]; floor: number[]; filter: number[]; sortMs: number }>;
  autoSchedule(n: number): Promise<{ ms: number; longestFrame: number; toast: string }>;
  sequentialPuts(bodies: unknown[]): Promise<{ ms: number; longestFrame: number }>;
  unscheduledPlan(n: number): unknown[];
};

const svc = await startFakeService({ quiet: true });
const rig = await startBenchRig(here);
let results: Record<string, unknown>;
try {
  const open = async (service: boolean) => {
    const page = await rig.newPage({ viewport: { width: 1360, height: 900 }, allow: service ? (url) => url.origin === svc.url : undefined });
    if (service) {
      await page.addInitScript(
        ([base, token]) => {
          localStorage.setItem('lyrvan.api.base', base);
          localStorage.setItem('lyrvan.tok.access', token);
          localStorage.setItem('lyrvan.tok.expires_at', String(Date.now() + 864e5));
          localStorage.setItem('lyrvan.active.org', 'org_northwind');
        },
        [svc.url, TOKEN] as const,
      );
    }
    await page.goto(`${rig.origin}/surface-bench.html`);
    await page.waitForFunction(() => (window as unknown as { benchReady?: boolean }).benchReady === true);
    const run = <T>(fn: (w: W, ...a: any[]) => Promise<T> | T, ...args: unknown[]) => // eslint-disable-line @typescript-eslint/no-explicit-any
      page.evaluate(([src, a]) => new Function('w', 'a', `return (${src})(w, ...a)`)(window, a), [fn.toString(), args] as const) as Promise<T>;
    return { page, run };
  };

  // Keystrokes, without the service: the surface's load fails and the generated plan stays.
  const typing = await open(false);
  await typing.run((w, n, t, r) => w.keystrokes(n, t, r), 10_000, 'review', 1);
  const k10 = await typing.run((w, n, t, r) => w.keystrokes(n, t, r), 10_000, 'review the brief 1', 3);
  const k50 = await typing.run((w, n, t, r) => w.keystrokes(n, t, r), 50_000, 'review the brief 1', 3);
  await typing.page.close();

  // Auto-schedule against the local service, the floor in the same page.
  const writing = await open(true);
  const N = 1_000;
  const records = await writing.run((w, n) => w.unscheduledPlan(n), N);
  const auto: Array<{ ms: number; longestFrame: number; toast: string }> = [];
  const floor: Array<{ ms: number; longestFrame: number }> = [];
  let bodies: unknown[] = [];
  for (let r = -1; r < ROUNDS; r++) {
    svc.data.plan.org_northwind = JSON.parse(JSON.stringify(records));
    svc.log.clear();
    const a = await writing.run((w, n) => w.autoSchedule(n), N);
    bodies = svc.log.filter('PUT', '/api/mobile/plan/meta').map((e) => JSON.parse(e.body));
    svc.data.plan.org_northwind = JSON.parse(JSON.stringify(records));
    const f = await writing.run((w, b) => w.sequentialPuts(b), bodies);
    if (r >= 0) {
      auto.push(a);
      floor.push(f);
    }
  }
  await writing.page.close();

  const f10 = median(k10.floor);
  const filter10 = median(k10.filter);
  const key10 = p95(k10.key);
  const key50 = p95(k50.key);
  const autoMs = median(auto.map((a) => a.ms));
  const floorMs = median(floor.map((f) => f.ms));
  const longest = Math.max(...auto.map((a) => a.longestFrame));
  console.log(
    `Search keystroke, List mounted, 10,000 items: p95 ${key10.toFixed(1)} ms, median ${median(k10.key).toFixed(1)} ms (target p95 < 50 ms: ${verdict(key10 < 50)}); ` +
      `floor (lower-case includes over the titles) ${f10.toFixed(2)} ms; the surface's filter ${filter10.toFixed(2)} ms, ×${(filter10 / f10).toFixed(2)} (target ≤ ×4: ${verdict(filter10 <= 4 * f10)}); ` +
      `due-date sort once ${k10.sortMs.toFixed(1)} ms`,
  );
  console.log(
    `Search keystroke, 50,000 items: p95 ${key50.toFixed(1)} ms, ×${(key50 / key10).toFixed(2)} the p95 at 10,000 (target ≤ ×6: ${verdict(key50 <= 6 * key10)}); ` +
      `floor ${median(k50.floor).toFixed(2)} ms, filter ${median(k50.filter).toFixed(2)} ms; due-date sort once ${k50.sortMs.toFixed(1)} ms`,
  );
  console.log(
    `Auto-schedule writing ${bodies.length} items: ${autoMs.toFixed(0)} ms ("${auto[0].toast}"); floor (the same PUTs one after another) ${floorMs.toFixed(0)} ms; ` +
      `×${(autoMs / floorMs).toFixed(2)} (target ≤ ×1.5: ${verdict(autoMs <= 1.5 * floorMs)}); longest frame ${longest.toFixed(1)} ms (target < 50 ms: ${verdict(longest < 50)})`,
  );
  results = {
    keystroke10: { p95: key10, median: median(k10.key), floor: f10, filter: filter10, sortMs: k10.sortMs },
    keystroke50: { p95: key50, median: median(k50.key), floor: median(k50.floor), filter: median(k50.filter), sortMs: k50.sortMs },
    autoSchedule: { items: bodies.length, ms: autoMs, floorMs, ratio: autoMs / floorMs, longestFrame: longest, runs: auto, floors: floor },
  };
} finally {
  await rig.close();
  await svc.close();
}
mkdirSync(`${repo}/bench/results`, { recursive: true });
writeFileSync(`${repo}/bench/results/plan-surface.json`, JSON.stringify(results!, null, 2));
