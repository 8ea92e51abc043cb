// The Gantt view in Chromium over plans of 1,000, 10,000 and 50,000 items
// (dependencies, parents, spans of up to a year).
//
//   npx vite-node bench/plan/gantt.bench.ts
//
// First paint at week zoom, next to the floor of scheduleWithCriticalPath
// over the same plan in the same page (the two take turns): at 10,000 items
// at most 3 times the floor, and at 50,000 at most 6 times the time at
// 10,000. Frame time while a bar is dragged (pointer move until the frame
// can be drawn: renders done, style and layout forced) and while the chart
// scrolls (from the frame's start until its rows are drawn and laid out):
// p95 under 16 ms at 10,000 items, flat from 1,000 to 50,000 (p95 at 50,000
// at most twice that at 1,000, or within 2 ms), and no schedule computed
// during either. The element count at 10,000 is printed. Missed targets are
// printed, not fatal.
import { mkdirSync, writeFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { repo, startBenchRig } from '../chromium-rig';

const here = fileURLToPath(new URL('.', import.meta.url));
const ROUNDS = 5;
const SIZES = [1_000, 10_000, 50_000];
const median = (xs: number[]) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const p95 = (xs: number[]) => {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.min(s.length - 1, Math.ceil(s.length * 0.95) - 1)];
};
const verdict = (ok: boolean) => (ok ? 'met' : 'NOT met');
const flat = (small: number, big: number) => big <= Math.max(2 * small, small + 2);

type W = {
  firstPaint(n: number): Promise<number>;
  floor(n: number): Promise<number>;
  nodes(n: number): Promise<number>;
  drag(n: number, moves: number): Promise<{ times: number[]; runs: number; changed: number }>;
  scroll(n: number, steps: number, step: number): Promise<{ times: number[]; framed: number[]; runs: number }>;
};

const rig = await startBenchRig(here);
let results: Record<string, unknown>;
try {
  const page = await rig.newPage({ viewport: { width: 1360, height: 900 } });
  await page.goto(`${rig.origin}/gantt-bench.html`);
  await page.waitForFunction(() => (window as unknown as { benchReady?: boolean }).benchReady === true);
  const run = <T>(fn: (w: W, ...a: any[]) => Promise<T>, ...args: unknown[]) => // eslint-disable-line @typescript-eslint/no-explicit-any
    page.evaluate(([src, a]) => new Function('w', 'a', `return (${src})(w, ...a)`)(window, a), [fn.toString(), args] as const) as Promise<T>;

  // Per size a warm-up, then the floor and the paint in turn (one size after
  // the other, so no paint pays for collecting a larger plan's garbage).
  const paint: Record<number, number[]> = {};
  const floors: Record<number, number[]> = {};
  for (const n of SIZES) {
    await run((w, k) => w.floor(k), n);
    await run((w, k) => w.firstPaint(k), n);
    for (let r = 0; r < ROUNDS; r++) {
      (floors[n] ??= []).push(await run((w, k) => w.floor(k), n));
      (paint[n] ??= []).push(await run((w, k) => w.firstPaint(k), n));
    }
  }
  const nodes10 = await run((w, k) => w.nodes(k), 10_000);
  const drags: Record<number, Awaited<ReturnType<W['drag']>>> = {};
  const scrolls: Record<number, Awaited<ReturnType<W['scroll']>>> = {};
  for (const n of SIZES) {
    drags[n] = await run((w, k, m) => w.drag(k, m), n, 120);
    scrolls[n] = await run((w, k, s, d) => w.scroll(k, s, d), n, 120, 300);
  }
  await page.close();

  const first = Object.fromEntries(SIZES.map((n) => [n, { paint: median(paint[n]), floor: median(floors[n]) }]));
  const ratio10 = first[10_000].paint / first[10_000].floor;
  const growth = first[50_000].paint / first[10_000].paint;
  for (const n of SIZES) {
    console.log(`Gantt first paint, ${n.toLocaleString('en')} items at week zoom: ${first[n].paint.toFixed(1)} ms; scheduleWithCriticalPath ${first[n].floor.toFixed(1)} ms; ×${(first[n].paint / first[n].floor).toFixed(2)}`);
  }
  console.log(`  at 10,000: ×${ratio10.toFixed(2)} the floor (target ≤ ×3: ${verdict(ratio10 <= 3)}); 50,000 is ×${growth.toFixed(2)} the time at 10,000 (target ≤ ×6: ${verdict(growth <= 6)})`);
  console.log(`  elements drawn at 10,000 items: ${nodes10}`);
  const dragP95 = Object.fromEntries(SIZES.map((n) => [n, p95(drags[n].times.slice(1))]));
  const scrollP95 = Object.fromEntries(SIZES.map((n) => [n, p95(scrolls[n].times.slice(1))]));
  for (const [what, p, runs] of [
    ['bar drag', dragP95, SIZES.map((n) => drags[n].runs)],
    ['scroll', scrollP95, SIZES.map((n) => scrolls[n].runs)],
  ] as const) {
    console.log(
      `Gantt ${what}, p95 per frame: ${SIZES.map((n) => `${n.toLocaleString('en')} ${p[n].toFixed(2)} ms`).join(', ')} ` +
        `(medians ${SIZES.map((n) => median((what === 'scroll' ? scrolls : drags)[n].times).toFixed(2)).join(', ')} ms) ` +
        `(target < 16 ms at 10,000: ${verdict(p[10_000] < 16)}; flat to 50,000: ${verdict(flat(p[1_000], p[50_000]))}); ` +
        `schedules computed meanwhile ${runs.join(', ')} (target 0: ${verdict(runs.every((r) => r === 0))})`,
    );
  }
  console.log(`  elements changed per drag (the dragged bar only): ${SIZES.map((n) => drags[n].changed).join(', ')}`);
  results = { first, ratio10, growth, nodes10, dragP95, scrollP95, drags, scrolls };
} finally {
  await rig.close();
}
mkdirSync(`${repo}/bench/results`, { recursive: true });
writeFileSync(`${repo}/bench/results/plan-gantt.json`, JSON.stringify(results!, null, 2));
