// Typing into the Files surface's "Search whole vault…" over an index of 2,000
// and of 20,000 files (up to 300 rows shown), per keystroke, in Chromium, next
// to `searchVaultFiles` alone for the same keystrokes (the floor), on the clock
// and as main-thread busy time with the frame each keystroke draws. Target:
// p95 per key at most 16 ms at both sizes.
//
//   npx vite-node bench/files/files-search.bench.ts
import { mkdirSync, writeFileSync } from 'node:fs';
import { loadavg } from 'node:os';
import { quantile, reportFigures, type Figure } from '../figures';
import { ms, repo, tracedInChromium } from './chromium';

type S = { median: number; p95: number; max: number; n: number };
type R = { n: number; keystrokes: number; mostRowsDrawn: number; surface: S; floor: S; slowest: string[] };

const runs = [];
for (const [n, rounds] of [[2_000, 6], [20_000, 3]] as const) {
  const { result, busy } = await tracedInChromium<R>('searchBench', { n, rounds }, ['key', 'scan']);
  runs.push({ result, busy });
  console.log(
    `${n} files, ${result.keystrokes} keystrokes: clock p95 ${ms(result.surface.p95)} (median ${ms(result.surface.median)}), ` +
      `searchVaultFiles alone p95 ${ms(result.floor.p95)}; at most ${result.mostRowsDrawn} rows drawn; slowest keys ${result.slowest.join(', ')}`,
  );
}
const figures: Figure[] = [];
for (const { result: r, busy } of runs) {
  const label = `${r.n.toLocaleString('en')} files`;
  figures.push({ what: `vault search, ${label}: main-thread p95 per key`, value: quantile(busy.key, 0.95), floor: quantile(busy.scan, 0.95), unit: 'ms', atMost: 16, floorIs: 'the scan alone' });
  figures.push({ what: `vault search, ${label}: main-thread median per key`, value: quantile(busy.key, 0.5), floor: quantile(busy.scan, 0.5), unit: 'ms', floorIs: 'the scan alone' });
  figures.push({ what: `vault search, ${label}: clock p95 per key`, value: r.surface.p95, floor: r.floor.p95, unit: 'ms', floorIs: 'the scan alone' });
}
reportFigures('files-search', figures);
console.log(`machine load average during the run: ${loadavg().map((l) => l.toFixed(1)).join(', ')}`);
mkdirSync(`${repo}/bench/results`, { recursive: true });
writeFileSync(`${repo}/bench/results/files-search.json`, JSON.stringify(runs, null, 2));
