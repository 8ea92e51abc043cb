// Typing into the Files surface's "Search whole vault…" over an index of 4,000
// and of 40,000 files (up to 300 rows shown), per keystroke, in Chromium, next
// to `searchVaultFiles` alone for the same keystrokes (the floor), on the clock
// and as main-thread busy time with the frame each keystroke draws. Targets:
// p95 under 16 ms at 4,000 files; near-linear growth to 40,000.
//
//   npx vite-node bench/files/files-search.bench.ts
import { mkdirSync, writeFileSync } from 'node:fs';
import { loadavg } from 'node:os';
import { ms, repo, tracedInChromium } from './chromium';

type S = { median: number; p95: number; max: number; n: number };
type R = { n: number; keystrokes: number; mostRowsDrawn: number; surface: S; floor: S };

const q = (xs: number[], p: number) => [...xs].sort((a, b) => a - b)[Math.min(xs.length - 1, Math.ceil(xs.length * p) - 1)];
const { result: small, busy: smallBusy } = await tracedInChromium<R>('searchBench', { n: 4_000, rounds: 6 }, ['key', 'scan']);
const { result: large, busy: largeBusy } = await tracedInChromium<R>('searchBench', { n: 40_000, rounds: 3 }, ['key', 'scan']);
for (const r of [small, large]) {
  console.log(
    `${r.n} files, ${r.keystrokes} keystrokes: p95 ${ms(r.surface.p95)} (median ${ms(r.surface.median)}), ` +
      `floor searchVaultFiles p95 ${ms(r.floor.p95)}; at most ${r.mostRowsDrawn} rows drawn`,
  );
}
for (const [n, b] of [[4_000, smallBusy], [40_000, largeBusy]] as const) {
  console.log(`${n} files, main-thread busy time per keystroke: p95 ${ms(q(b.key, 0.95))} (median ${ms(q(b.key, 0.5))}); searchVaultFiles alone p95 ${ms(q(b.scan, 0.95))}`);
}
const growth = q(largeBusy.key, 0.5) / q(smallBusy.key, 0.5);
const busyP95 = q(smallBusy.key, 0.95);
console.log(`target: p95 < 16 ms at 4,000: clock ${ms(small.surface.p95)} — ${small.surface.p95 < 16 ? 'met' : 'NOT met'}; busy ${ms(busyP95)} — ${busyP95 < 16 ? 'met' : 'NOT met'}`);
console.log(`growth of the median busy time 4,000 → 40,000: ×${growth.toFixed(2)} (searchVaultFiles alone ×${(q(largeBusy.scan, 0.5) / q(smallBusy.scan, 0.5)).toFixed(2)}, linear ×10)`);
console.log(`machine load average during the run: ${loadavg().map((l) => l.toFixed(1)).join(', ')}`);
mkdirSync(`${repo}/bench/results`, { recursive: true });
writeFileSync(`${repo}/bench/results/files-search.json`, JSON.stringify({ small, large, smallBusy, largeBusy, growth }, null, 2));
