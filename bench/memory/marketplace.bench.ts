// The Apps surface (the marketplace) in Chromium.
//
//   npx vite-node bench/memory/marketplace.bench.ts
//
// Keystroke to paint of a search and of a sort change over 500 listings, each
// next to its floor measured in the same run: the same filter and sort of the
// same listings drawn as plain text rows. Targets: p95 at most 1.5× the floor
// and under 50 ms; at 2,000 listings at most 4× the time at 500 (linear
// growth); no logo or banner `<img>` re-created for a card that stays on
// screen. Images come from a stub origin answering a small PNG.
import { mkdirSync, writeFileSync } from 'node:fs';
import { loadavg } from 'node:os';
import { repo } from '../chromium-rig';
import { quantile, reportFigures, type Figure } from '../figures';
import { inChromium } from './chromium';

const TYPED = 'radar';
const ROUNDS = 2;
const SORTS = 16;
// A 1×1 PNG.
const PNG = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==', 'base64');

type Steps = { ms: number[]; recreatedStaying: number; recreatedOnScreen: number };

const { result, busy } = await inChromium(
  'marketplace-bench',
  ['key', 'floorkey', 'sort', 'floorsort'],
  async (run) => {
    await run('searchSteps', 500, false, 'ab', 1); // warm-up
    const out: Record<string, Steps> = {};
    for (const n of [500, 2_000]) {
      out[`floorSearch${n}`] = await run<Steps>('searchSteps', n, true, TYPED, ROUNDS);
      out[`search${n}`] = await run<Steps>('searchSteps', n, false, TYPED, ROUNDS);
      out[`floorSort${n}`] = await run<Steps>('sortSteps', n, true, SORTS);
      out[`sort${n}`] = await run<Steps>('sortSteps', n, false, SORTS);
    }
    return out;
  },
  (page) => page.route('https://cdn.bench.example/**', (route) => route.fulfill({ status: 200, contentType: 'image/png', body: PNG, headers: { 'Cache-Control': 'max-age=3600' } })),
  (url) => url.hostname === 'cdn.bench.example',
);

const p95 = (xs: number[]) => quantile(xs, 0.95);
const keysPer = (n: number) => 2 * TYPED.length * ROUNDS;
// Main-thread busy times in mark order: the warm-up's keys first, then 500, then 2,000.
const warm = 2 * 'ab'.length;
const busyKey500 = busy.key.slice(warm, warm + keysPer(500));
const busyKey2000 = busy.key.slice(warm + keysPer(500));
const busyFloorKey500 = busy.floorkey.slice(0, keysPer(500));
const busySort500 = busy.sort.slice(0, SORTS);
const busyFloorSort500 = busy.floorsort.slice(0, SORTS);
const r = result;
const figures: Figure[] = [
  { what: `search keystroke to paint, 500 listings, "${TYPED}" typed and deleted ×${ROUNDS} (clock p95)`, value: p95(r.search500.ms), floor: p95(r.floorSearch500.ms), unit: 'ms', maxRatio: 1.5, atMost: 50, floorIs: 'plain text rows, same filter' },
  { what: 'search keystroke, 500 listings (main thread p95)', value: p95(busyKey500), floor: p95(busyFloorKey500), unit: 'ms', maxRatio: 1.5, atMost: 50, floorIs: 'plain text rows' },
  { what: 'sort change to paint, 500 listings (clock p95)', value: p95(r.sort500.ms), floor: p95(r.floorSort500.ms), unit: 'ms', maxRatio: 1.5, atMost: 50, floorIs: 'plain text rows, same sort' },
  { what: 'sort change, 500 listings (main thread p95)', value: p95(busySort500), floor: p95(busyFloorSort500), unit: 'ms', maxRatio: 1.5, atMost: 50, floorIs: 'plain text rows' },
  { what: 'search keystroke, 2,000 listings (clock p95), against 500', value: p95(r.search2000.ms), floor: p95(r.search500.ms), unit: 'ms', maxRatio: 4, floorIs: 'the surface at 500' },
  { what: 'search keystroke, 2,000 listings (main thread p95), against 500', value: p95(busyKey2000), floor: p95(busyKey500), unit: 'ms', maxRatio: 4, floorIs: 'the surface at 500' },
  { what: 'sort change, 2,000 listings (clock p95), against 500', value: p95(r.sort2000.ms), floor: p95(r.sort500.ms), unit: 'ms', maxRatio: 4, floorIs: 'the surface at 500' },
  { what: 'search keystroke, 2,000 listings (clock p95) beside its plain-row floor', value: p95(r.search2000.ms), floor: p95(r.floorSearch2000.ms), unit: 'ms', floorIs: 'plain text rows at 2,000' },
  { what: 'sort change, 2,000 listings (clock p95) beside its plain-row floor', value: p95(r.sort2000.ms), floor: p95(r.floorSort2000.ms), unit: 'ms', floorIs: 'plain text rows at 2,000' },
];
for (const n of [500, 2_000]) {
  for (const kind of ['search', 'sort']) {
    const s = r[`${kind}${n}`];
    figures.push({ what: `${kind}, ${n} listings: <img> re-created for cards that stay on screen`, value: s.recreatedOnScreen, unit: '', atMost: 0 });
    figures.push({ what: `${kind}, ${n} listings: <img> re-created for cards that stay in the grid`, value: s.recreatedStaying, unit: '', atMost: 0 });
  }
}
reportFigures('memory-marketplace', figures);
console.log(`machine load average during the run: ${loadavg().map((l) => l.toFixed(1)).join(', ')}`);
mkdirSync(`${repo}/bench/results`, { recursive: true });
writeFileSync(`${repo}/bench/results/memory-marketplace.json`, JSON.stringify({ result, busy }, null, 2));
