// The Calendar view's month grid in Chromium over plans of 10,000 and 50,000
// items (a tenth on one day, half without a date and so in the tray).
//
//   npx vite-node bench/plan/calendar.bench.ts
//
// Next to the floor of bucketing the same items by calendarDayOf once in the
// same page (the two take turns): the view's placement at most twice the
// floor; the first paint, which draws only the chips shown (three a cell, the
// tray's rows in view), and at 50,000 items within 6 times the time at
// 10,000; a drop until the next frame under 50 ms (p95) at 10,000. Missed
// targets are printed, not fatal.
import { mkdirSync, writeFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { repo, startBenchRig } from '../chromium-rig';

const here = fileURLToPath(new URL('.', import.meta.url));
const ROUNDS = 7;
const SIZES = [10_000, 50_000];
const median = (xs: number[]) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const p95 = (xs: number[]) => {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.min(s.length - 1, Math.ceil(s.length * 0.95) - 1)];
};
const verdict = (ok: boolean) => (ok ? 'met' : 'NOT met');

type Drawn = { grid: number; tray: number; perCell: number; nodes: number };
type W = {
  firstPaint(n: number): Promise<number>;
  floor(n: number): Promise<number>;
  placement(n: number): Promise<number>;
  drawn(n: number): Promise<Drawn>;
  drops(n: number, count: number): Promise<{ times: number[]; framed: number[]; moved: number }>;
};

const rig = await startBenchRig(here);
let results: Record<string, unknown>;
try {
  const page = await rig.newPage({ viewport: { width: 1360, height: 900 } });
  await page.goto(`${rig.origin}/calendar-bench.html`);
  await page.waitForFunction(() => (window as unknown as { benchReady?: boolean }).benchReady === true);
  const run = <T>(fn: (w: W, ...a: any[]) => Promise<T>, ...args: unknown[]) => // eslint-disable-line @typescript-eslint/no-explicit-any
    page.evaluate(([src, a]) => new Function('w', 'a', `return (${src})(w, ...a)`)(window, a), [fn.toString(), args] as const) as Promise<T>;

  const paint: Record<number, number[]> = {};
  const floors: Record<number, number[]> = {};
  const places: Record<number, number[]> = {};
  // Warm-up over every size first: the page's code is compiled on other
  // threads, which a busy machine leaves behind for a while.
  for (let r = 0; r < 3; r++) {
    for (const n of SIZES) {
      await run((w, k) => w.floor(k), n);
      await run((w, k) => w.placement(k), n);
      await run((w, k) => w.firstPaint(k), n);
    }
  }
  for (const n of SIZES) {
    for (let r = 0; r < ROUNDS; r++) {
      (floors[n] ??= []).push(await run((w, k) => w.floor(k), n));
      (places[n] ??= []).push(await run((w, k) => w.placement(k), n));
      (paint[n] ??= []).push(await run((w, k) => w.firstPaint(k), n));
    }
  }
  const drawn = await run((w, k) => w.drawn(k), 10_000);
  await run((w, k, c) => w.drops(k, c), 10_000, 10);
  const drops = await run((w, k, c) => w.drops(k, c), 10_000, 60);
  await page.close();

  const m = (xs: Record<number, number[]>, n: number) => median(xs[n]);
  for (const n of SIZES) {
    console.log(
      `Calendar month, ${n.toLocaleString('en')} items: first paint ${m(paint, n).toFixed(1)} ms; placement ${m(places, n).toFixed(2)} ms; ` +
        `floor (bucketing by calendarDayOf) ${m(floors, n).toFixed(2)} ms; placement ×${(m(places, n) / m(floors, n)).toFixed(2)} the floor ` +
        `(target ≤ ×2: ${verdict(m(places, n) <= 2 * m(floors, n))})`,
    );
  }
  const growth = m(paint, 50_000) / m(paint, 10_000);
  console.log(`  first paint at 50,000 is ×${growth.toFixed(2)} the time at 10,000 (target ≤ ×6: ${verdict(growth <= 6)})`);
  console.log(
    `  drawn at 10,000: ${drawn.grid} chips in the grid (at most ${drawn.perCell} a cell; target 3: ${verdict(drawn.perCell <= 3)}), ` +
      `${drawn.tray} of 5,000 in the tray, ${drawn.nodes} elements`,
  );
  const dropP95 = p95(drops.framed);
  console.log(
    `Calendar drop at 10,000 items: to the next frame p95 ${dropP95.toFixed(1)} ms, median ${median(drops.framed).toFixed(1)} ms ` +
      `(target < 50 ms: ${verdict(dropP95 < 50)}); renders and layout alone p95 ${p95(drops.times).toFixed(1)} ms; ${drops.moved} of 60 chips moved`,
  );
  results = {
    paint: Object.fromEntries(SIZES.map((n) => [n, m(paint, n)])),
    placement: Object.fromEntries(SIZES.map((n) => [n, m(places, n)])),
    floor: Object.fromEntries(SIZES.map((n) => [n, m(floors, n)])),
    growth,
    drawn,
    drops,
  };
} finally {
  await rig.close();
}
mkdirSync(`${repo}/bench/results`, { recursive: true });
writeFileSync(`${repo}/bench/results/plan-calendar.json`, JSON.stringify(results!, null, 2));
