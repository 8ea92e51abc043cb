// The meetings library's search in Chromium, over 2,000 meetings in 40
// projects: each keystroke of typing five phrases and deleting them again.
//
//   npx vite-node bench/meetings/library.bench.ts
//
// - The library's filter (`visibleMeetings`: search, filter chip and the
//   stable newest-first sort) against the floor of the same search over
//   precomputed lower-case texts, without drawing. Target: at most 2 × the
//   floor (medians per keystroke).
// - The whole keystroke: filter, sort, groups and drawing, until renders,
//   style and layout are done. Target: at most 50 ms (the slowest keystroke
//   of the 95 in a hundred).
//
// All three are main-thread busy times read from a trace (thread time, so
// time spent waiting for a CPU on a shared machine is left out); the clock
// time of each keystroke is printed beside them. Missed targets are printed,
// not fatal.
import { mkdirSync, writeFileSync } from 'node:fs';
import { loadavg } from 'node:os';
import { fileURLToPath } from 'node:url';
import { busyBetweenMarks, repo, startBenchRig } from '../chromium-rig';
import { median, quantile, reportFigures } from '../figures';

const here = fileURLToPath(new URL('.', import.meta.url));
const ROUNDS = 6;
type Key = { text: string; key: number; rows: number };

const rig = await startBenchRig(here);
let run: { result: { keys: Key[] }; busy: Record<string, number[]> };
try {
  const page = await rig.newPage({ viewport: { width: 1360, height: 900 } });
  await page.goto(`${rig.origin}/library-bench.html`);
  await page.waitForFunction(() => (window as unknown as { benchReady?: boolean }).benchReady === true, null, { timeout: 120_000 });
  const call = (rounds: number) => page.evaluate((n) => (window as unknown as { library(n: number): Promise<{ keys: Key[] }> }).library(n), rounds);
  await call(1); // warm: compiled code, styles, the formatters
  run = await busyBetweenMarks(page, ['floor', 'filter', 'key'], () => call(ROUNDS));
  await page.close();
} finally {
  await rig.close();
}

const { keys } = run.result;
const { floor, filter, key } = run.busy;
if (floor.length !== keys.length || filter.length !== keys.length || key.length !== keys.length) throw new Error('a mark pair was lost from the trace');
const slowest = keys
  .map((k, i) => ({ ...k, busy: key[i] }))
  .sort((a, b) => b.busy - a.busy)
  .slice(0, 5)
  .map((k) => `"${k.text}" ${k.busy.toFixed(1)} ms (${k.rows} rows)`);
console.log(
  `${keys.length} keystrokes over 2,000 meetings: keystroke clock median ${median(keys.map((k) => k.key)).toFixed(1)} ms, p95 ${quantile(keys.map((k) => k.key), 0.95).toFixed(1)} ms; ` +
    `slowest (main thread) ${slowest.join(', ')}`,
);
reportFigures('meetings-library', [
  { what: 'library search, 2,000 meetings: the filter per keystroke (median)', value: median(filter), floor: median(floor), unit: 'ms', maxRatio: 2, floorIs: 'the same search over precomputed lower-case texts' },
  { what: 'library search, 2,000 meetings: the filter per keystroke (p95)', value: quantile(filter, 0.95), floor: quantile(floor, 0.95), unit: 'ms', floorIs: 'the same search over precomputed lower-case texts' },
  { what: 'library search, 2,000 meetings: whole keystroke (p95)', value: quantile(key, 0.95), floor: quantile(floor, 0.95), unit: 'ms', atMost: 50, floorIs: 'the filter floor' },
  { what: 'library search, 2,000 meetings: whole keystroke (median)', value: median(key), floor: median(floor), unit: 'ms', floorIs: 'the filter floor' },
  { what: 'library search, 2,000 meetings: whole keystroke (slowest)', value: Math.max(...key), floor: Math.max(...floor), unit: 'ms', floorIs: 'the filter floor' },
]);
console.log(`machine load average during the run: ${loadavg().map((l) => l.toFixed(1)).join(', ')}`);
mkdirSync(`${repo}/bench/results`, { recursive: true });
writeFileSync(`${repo}/bench/results/meetings-library.json`, JSON.stringify({ keys, busy: run.busy }, null, 2));
