// The List view and the task drawer's picker in Chromium.
//
//   npx vite-node bench/plan/list.bench.ts
//
// First paint of the List with 5,000 items grouped by status, next to the
// floor of the same page drawing 5,000 plain title rows with Preact in the
// same run (the two take turns); target at most 3 times the floor, and at
// 20,000 items at most 5 times the time at 5,000. A j step at 5,000 items,
// keydown until the next frame can be drawn (renders done, style and layout
// forced; the wait for the display's beat, up to 16.7 ms, is printed beside
// it): p95 under 16 ms, and only the rows whose highlight changes may change.
// The Dependencies picker over 10,000 items, measured the same way: click
// under 100 ms, each key typed into "Filter items…" under 50 ms. Missed
// targets are printed, not fatal.
import { mkdirSync, writeFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { repo, startBenchRig } from '../chromium-rig';
import { median, p95, verdict } from './figures';

const here = fileURLToPath(new URL('.', import.meta.url));
const ROUNDS = 7;

type W = {
  firstPaint(n: number, floor: boolean): Promise<number>;
  jSteps(n: number, steps: number): Promise<{ times: number[]; framed: number[]; changedRows: number[] }>;
  picker(n: number, typed: string): Promise<{ openMs: number; openFramedMs: number; keyMs: number[]; keyFramedMs: number[]; shown: number }>;
};

const rig = await startBenchRig(here);
let results: Record<string, unknown>;
try {
  const page = await rig.newPage({ viewport: { width: 1360, height: 900 } });
  await page.goto(`${rig.origin}/list-bench.html`);
  await page.waitForFunction(() => (window as unknown as { benchReady?: boolean }).benchReady === true);
  const run = <T>(fn: (w: W, ...a: any[]) => Promise<T>, ...args: unknown[]) => // eslint-disable-line @typescript-eslint/no-explicit-any
    page.evaluate(([src, a]) => new Function('w', 'a', `return (${src})(w, ...a)`)(window, a), [fn.toString(), args] as const) as Promise<T>;

  // Warm-up, then rounds in turn.
  for (const floor of [true, false]) await run((w, n, f) => w.firstPaint(n, f), 5_000, floor);
  const list5: number[] = [];
  const floor5: number[] = [];
  const list20: number[] = [];
  for (let r = 0; r < ROUNDS; r++) {
    floor5.push(await run((w, n, f) => w.firstPaint(n, f), 5_000, true));
    list5.push(await run((w, n, f) => w.firstPaint(n, f), 5_000, false));
    list20.push(await run((w, n, f) => w.firstPaint(n, f), 20_000, false));
  }
  const steps = await run((w, n, k) => w.jSteps(n, k), 5_000, 120);
  // Five runs of the picker; per key (and for the click) the median of the runs.
  await run((w, n, t) => w.picker(n, t), 10_000, 'dr');
  const picks: Awaited<ReturnType<W['picker']>>[] = [];
  for (let r = 0; r < 5; r++) picks.push(await run((w, n, t) => w.picker(n, t), 10_000, 'the brief 1'));
  const pick = {
    openMs: median(picks.map((p) => p.openMs)),
    openFramedMs: median(picks.map((p) => p.openFramedMs)),
    keyMs: picks[0].keyMs.map((_, k) => median(picks.map((p) => p.keyMs[k]))),
    keyFramedMs: picks[0].keyFramedMs.map((_, k) => median(picks.map((p) => p.keyFramedMs[k]))),
    shown: picks[0].shown,
  };
  await page.close();

  const first = { list5: median(list5), floor5: median(floor5), list20: median(list20) };
  const ratio = first.list5 / first.floor5;
  const growth = first.list20 / first.list5;
  const stepP95 = p95(steps.times.slice(1));
  const mostChanged = Math.max(...steps.changedRows);
  const keyMax = Math.max(...pick.keyMs);
  console.log(`List first paint, 5,000 items by status: ${first.list5.toFixed(1)} ms; floor (5,000 plain title rows) ${first.floor5.toFixed(1)} ms; ×${ratio.toFixed(2)} (target ≤ ×3: ${verdict(ratio <= 3)})`);
  console.log(`List first paint, 20,000 items: ${first.list20.toFixed(1)} ms; ×${growth.toFixed(2)} the time at 5,000 (target ≤ ×5: ${verdict(growth <= 5)})`);
  console.log(
    `j step at 5,000 items: p95 ${stepP95.toFixed(2)} ms, median ${median(steps.times).toFixed(2)} ms (target p95 < 16 ms: ${verdict(stepP95 < 16)}); ` +
      `with the wait for the next frame p95 ${p95(steps.framed.slice(1)).toFixed(1)} ms; rows changed per step at most ${mostChanged} (target ≤ 2: ${verdict(mostChanged <= 2)})`,
  );
  console.log(
    `Dependencies picker, 10,000 items: open ${pick.openMs.toFixed(1)} ms (with the frame wait ${pick.openFramedMs.toFixed(1)} ms; target < 100 ms: ${verdict(pick.openMs < 100)}); ` +
      `per key ${pick.keyMs.map((k) => k.toFixed(1)).join(', ')} ms (target < 50 ms: ${verdict(keyMax < 50)}), with the frame wait at most ${Math.max(...pick.keyFramedMs).toFixed(1)} ms; ${pick.shown} entries drawn`,
  );
  results = { first, ratio, growth, stepP95, steps: steps.times, changedRows: steps.changedRows, picker: pick };
} finally {
  await rig.close();
}
mkdirSync(`${repo}/bench/results`, { recursive: true });
writeFileSync(`${repo}/bench/results/plan-list.json`, JSON.stringify(results!, null, 2));
