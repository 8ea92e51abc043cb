// In-document search per keystroke in Chromium: a 2 MB markdown document with
// 5,000 matches (every hit marked, counted, the first activated), next to the
// floor in the same run, a TreeWalker pass that only counts the same matches.
// Target: <= 4x the floor and under 100 ms; at 50,000 matches at most 12x the
// 5,000-match time.
//
//   npx vite-node bench/viewer/viewer-search.bench.ts
import { mkdirSync, writeFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { repo, startBenchRig } from '../chromium-rig';
import { reportFigures } from '../figures';

const here = fileURLToPath(new URL('.', import.meta.url));
const rig = await startBenchRig(here);
type R = { bytes: number; found: number; ms: number; floor: number };
const results: R[] = [];
try {
  const page = await rig.newPage({ viewport: { width: 900, height: 1000 } });
  await page.goto(`${rig.origin}/bench.html`);
  await page.waitForFunction(() => (window as unknown as { benchReady?: boolean }).benchReady === true, null, { timeout: 120_000 });
  for (const matches of [5_000, 50_000]) {
    results.push(await page.evaluate((n) => (window as any).searchKeystroke(n), matches)); // eslint-disable-line @typescript-eslint/no-explicit-any
  }
} finally {
  await rig.close();
}
const [small, large] = results;
for (const r of results) {
  console.log(`${(r.bytes / 1e6).toFixed(1)} MB, ${r.found} matches: ${r.ms.toFixed(1)} ms per keystroke (floor ${r.floor.toFixed(1)} ms, ${(r.ms / r.floor).toFixed(2)}x; target <= 4x and < 100 ms)`);
}
console.log(`50,000 matches take ${(large.ms / small.ms).toFixed(1)}x the 5,000-match time (target <= 12x)`);
mkdirSync(`${repo}/bench/results`, { recursive: true });
writeFileSync(`${repo}/bench/results/viewer-search.json`, JSON.stringify(results, null, 2));
reportFigures('viewer-search', [
  ...results.map((r) => ({ what: `viewer search, ${r.found} matches: per keystroke`, value: r.ms, floor: r.floor, unit: 'ms', maxRatio: 4, atMost: 100, floorIs: 'a TreeWalker pass counting the matches' })),
  { what: 'viewer search, 5,000 → 50,000 matches: growth', value: large.ms, floor: small.ms, unit: 'ms', maxRatio: 12, floorIs: 'the 5,000-match time' },
]);
