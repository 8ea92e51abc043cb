// The Memory surface's Sessions timeline in Chromium.
//
//   npx vite-node bench/memory/timeline.bench.ts
//
// First paint of a timeline of 5,000 sessions over 90 days (realistic
// summaries, grouped by day, with times and tags), from handing over the
// service's answer to the paint of its rows, next to the floor taken in turn
// in the same run: the same answer through the same client drawn as a bare
// Preact list of its 5,000 summaries (no groups, dates or tags). Target: at
// most 2× the floor, and 10,000 sessions at most 2.3× the time of 5,000.
// Keystroke to paint of a search over the 5,000 (the floor: the bare list
// filtered by a lower-case `includes`): p95 under 100 ms. The detail of one
// session of 1,000 messages of 2 KB each: answer to paint, rich and raw, next
// to the same texts as bare text blocks. Figures on the clock and as main-
// thread busy time (which leaves out time the tab waited for a CPU).
import { mkdirSync, writeFileSync } from 'node:fs';
import { loadavg } from 'node:os';
import { repo } from '../chromium-rig';
import { median, quantile, reportFigures, type Figure } from '../figures';
import { inChromium } from './chromium';

const ROUNDS = 5;
const TYPED = 'launch brief';

const { result, busy } = await inChromium('memory-bench', ['paint', 'floor', 'key', 'floorkey', 'detailrich', 'detailmarkdown', 'detailfloor'], async (run) => {
  // Warm-up (not counted: the busy times below skip it by index).
  await run('firstPaint', 5_000, true);
  await run('firstPaint', 5_000, false);
  const floor5: number[] = [];
  const paint5: number[] = [];
  const paint10: number[] = [];
  const floor10: number[] = [];
  for (let r = 0; r < ROUNDS; r++) {
    floor5.push(await run<number>('firstPaint', 5_000, true));
    paint5.push(await run<number>('firstPaint', 5_000, false));
    floor10.push(await run<number>('firstPaint', 10_000, true));
    paint10.push(await run<number>('firstPaint', 10_000, false));
  }
  const floorKeys = await run<{ ms: number[]; fewest: number }>('search', 5_000, true, TYPED, 3);
  const keys = await run<{ ms: number[]; fewest: number }>('search', 5_000, false, TYPED, 3);
  const detail: Record<string, number[]> = { rich: [], markdown: [], floor: [] };
  await run('detail', 1_000, 'rich');
  for (let r = 0; r < 5; r++) for (const mode of ['floor', 'rich', 'markdown']) detail[mode].push(await run<number>('detail', 1_000, mode));
  return { floor5, paint5, floor10, paint10, floorKeys, keys, detail };
});

// Busy times in order of their marks: the first paint runs are warm-up, floor, surface (firstPaint of the search and detail runs follow).
const busyPaint = busy.paint.slice(1, 1 + 2 * ROUNDS).filter((_, i) => i % 2 === 0);
const busyPaint10 = busy.paint.slice(1, 1 + 2 * ROUNDS).filter((_, i) => i % 2 === 1);
const busyFloor = busy.floor.slice(1, 1 + 2 * ROUNDS).filter((_, i) => i % 2 === 0);
const r = result;
const figures: Figure[] = [
  { what: 'timeline first paint, 5,000 sessions (clock, median)', value: median(r.paint5), floor: median(r.floor5), unit: 'ms', maxRatio: 2, floorIs: 'bare Preact list of the 5,000 summaries' },
  { what: 'timeline first paint, 5,000 sessions (main thread, median)', value: median(busyPaint), floor: median(busyFloor), unit: 'ms', maxRatio: 2, floorIs: 'bare list' },
  { what: 'timeline first paint, 10,000 sessions (clock, median), against 5,000', value: median(r.paint10), floor: median(r.paint5), unit: 'ms', maxRatio: 2.3, floorIs: 'the timeline at 5,000' },
  { what: 'timeline first paint, 10,000 sessions (main thread, median), against 5,000', value: median(busyPaint10), floor: median(busyPaint), unit: 'ms', maxRatio: 2.3, floorIs: 'the timeline at 5,000' },
  { what: 'bare list first paint, 10,000 against 5,000 (clock, median)', value: median(r.floor10), floor: median(r.floor5), unit: 'ms', floorIs: 'the bare list at 5,000' },
  { what: `search keystroke to paint, 5,000 sessions, "${TYPED}" typed and deleted ×3 (clock p95)`, value: quantile(r.keys.ms, 0.95), floor: quantile(r.floorKeys.ms, 0.95), unit: 'ms', atMost: 100, floorIs: 'bare list, includes filter' },
  { what: 'search keystroke to paint (clock median)', value: quantile(r.keys.ms, 0.5), floor: quantile(r.floorKeys.ms, 0.5), unit: 'ms', floorIs: 'bare list' },
  { what: 'search keystroke (main thread p95)', value: quantile(busy.key, 0.95), floor: quantile(busy.floorkey, 0.95), unit: 'ms', atMost: 100, floorIs: 'bare list' },
  { what: 'detail, 1,000 messages × 2 KB, rich (clock, median)', value: median(r.detail.rich), floor: median(r.detail.floor), unit: 'ms', floorIs: 'the texts as bare blocks' },
  { what: 'detail, 1,000 messages × 2 KB, Markdown (raw) (clock, median)', value: median(r.detail.markdown), floor: median(r.detail.floor), unit: 'ms', floorIs: 'the texts as bare blocks' },
  { what: 'detail, 1,000 messages × 2 KB, rich (main thread, median)', value: median(busy.detailrich.slice(1)), floor: median(busy.detailfloor), unit: 'ms', floorIs: 'bare blocks' },
];
console.log(`search: fewest rows shown ${r.keys.fewest} (floor ${r.floorKeys.fewest}); ${r.keys.ms.length} keystrokes`);
reportFigures('memory-timeline', figures);
console.log(`machine load average during the run: ${loadavg().map((l) => l.toFixed(1)).join(', ')}`);
mkdirSync(`${repo}/bench/results`, { recursive: true });
writeFileSync(`${repo}/bench/results/memory-timeline.json`, JSON.stringify({ result, busy }, null, 2));
