// The Files table over one folder of 1,000 and of 10,000 files, in Chromium:
// route to the table's first paint (median of 9), one sort toggle and a "j"
// press, next to the floor measured in the same run: the same listing parsed,
// its names sorted with one Intl.Collator and written as a bare table in one
// fragment. Targets: first paint at most 3× the floor; "j" p95 under 16 ms;
// first paint from 1,000 to 10,000 files grows at most 12×. Beside "j", for
// scale: the bare table's own move (its mark moved to the next row, scrolled
// into view and laid out), and for both the main thread's own busy time per
// move with the frame that draws it, from a trace, which a machine shared
// with other work inflates far less than the time on the clock.
//
//   npx vite-node bench/files/files-table.bench.ts
import { mkdirSync, writeFileSync } from 'node:fs';
import { loadavg } from 'node:os';
import { reportFigures } from '../figures';
import { inChromium, ms, repo, tracedInChromium } from './chromium';

type S = { median: number; p95: number; max: number; n: number };
type R = { n: number; drawnRows: number; firstPaint: S; floor: S; sortToggle: S; press: S; pressFloor: S };

const [small] = await inChromium<R>('tableBench', [{ n: 1_000, runs: 9, presses: 100 }]);
const { result: large, busy } = await tracedInChromium<R>('tableBench', { n: 10_000, runs: 9, presses: 200 }, ['press', 'floor']);
const q = (xs: number[], p: number) => [...xs].sort((a, b) => a - b)[Math.min(xs.length - 1, Math.ceil(xs.length * p) - 1)];
for (const r of [small, large]) {
  console.log(
    `${r.n} files: first paint ${ms(r.firstPaint.median)} (floor ${ms(r.floor.median)}, ×${(r.firstPaint.median / r.floor.median).toFixed(2)}), ` +
      `sort toggle median ${ms(r.sortToggle.median)}, "j" p95 ${ms(r.press.p95)} (median ${ms(r.press.median)}; bare table's move p95 ${ms(r.pressFloor.p95)}), ${r.drawnRows} rows drawn`,
  );
}
const busyP95 = q(busy.press, 0.95);
console.log(
  `"j" at 10,000, main-thread busy time with the frame it draws: p95 ${ms(busyP95)} (median ${ms(q(busy.press, 0.5))}); ` +
    `the bare table's move: p95 ${ms(q(busy.floor, 0.95))} (median ${ms(q(busy.floor, 0.5))})`,
);
const ratio = large.firstPaint.median / large.floor.median;
const growth = large.firstPaint.median / small.firstPaint.median;
console.log(`target: first paint ≤ 3× floor at 10,000: ×${ratio.toFixed(2)} — ${ratio <= 3 ? 'met' : 'NOT met'}`);
console.log(`target: "j" p95 < 16 ms at 10,000: clock ${ms(large.press.p95)} — ${large.press.p95 < 16 ? 'met' : 'NOT met'}; busy ${ms(busyP95)} — ${busyP95 < 16 ? 'met' : 'NOT met'}`);
console.log(`target: growth 1,000 → 10,000 ≤ 12×: ×${growth.toFixed(2)} — ${growth <= 12 ? 'met' : 'NOT met'}`);
console.log(`machine load average during the run: ${loadavg().map((l) => l.toFixed(1)).join(', ')}`);
mkdirSync(`${repo}/bench/results`, { recursive: true });
writeFileSync(`${repo}/bench/results/files-table.json`, JSON.stringify({ small, large, busyPerPressMs: busy, ratio, growth }, null, 2));
reportFigures('files-table', [
  { what: 'Files table, 10,000 files: first paint', value: large.firstPaint.median, floor: large.floor.median, unit: 'ms', maxRatio: 3, floorIs: 'the listing parsed, sorted and written as a bare table' },
  { what: 'Files table, 1,000 → 10,000 files: first paint growth', value: large.firstPaint.median, floor: small.firstPaint.median, unit: 'ms', maxRatio: 12, floorIs: 'the first paint at 1,000 files' },
  { what: 'Files table, 10,000 files: "j" main-thread p95', value: busyP95, floor: q(busy.floor, 0.95), unit: 'ms', atMost: 16, floorIs: "the bare table's move" },
]);
