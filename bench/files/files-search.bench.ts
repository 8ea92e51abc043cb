// Typing into the Files surface's "Search whole vault…" over an index of 4,000
// and of 40,000 files (up to 300 rows shown), per keystroke, in Chromium, next
// to `searchVaultFiles` alone for the same keystrokes (the floor). Targets:
// p95 under 16 ms at 4,000 files; near-linear growth to 40,000.
//
//   npx vite-node bench/files/files-search.bench.ts
import { mkdirSync, writeFileSync } from 'node:fs';
import { loadavg } from 'node:os';
import { inChromium, ms, repo } from './chromium';

type S = { median: number; p95: number; max: number; n: number };
type R = { n: number; keystrokes: number; mostRowsDrawn: number; surface: S; floor: S };

const [small, large] = await inChromium<R>('searchBench', [{ n: 4_000, rounds: 6 }, { n: 40_000, rounds: 3 }]);
for (const r of [small, large]) {
  console.log(
    `${r.n} files, ${r.keystrokes} keystrokes: p95 ${ms(r.surface.p95)} (median ${ms(r.surface.median)}), ` +
      `floor searchVaultFiles p95 ${ms(r.floor.p95)}; at most ${r.mostRowsDrawn} rows drawn`,
  );
}
const growth = large.surface.p95 / small.surface.p95;
console.log(`target: p95 < 16 ms at 4,000: ${ms(small.surface.p95)} — ${small.surface.p95 < 16 ? 'met' : 'NOT met'}`);
console.log(`growth 4,000 → 40,000: ×${growth.toFixed(2)} (floor ×${(large.floor.p95 / small.floor.p95).toFixed(2)}, linear ×10)`);
console.log(`machine load average during the run: ${loadavg().map((l) => l.toFixed(1)).join(', ')}`);
mkdirSync(`${repo}/bench/results`, { recursive: true });
writeFileSync(`${repo}/bench/results/files-search.json`, JSON.stringify({ small, large, growth }, null, 2));
