// The Search surface's result list: 200 results with 300-character snippets
// drawn with a five-term query (every hit marked) and with no query (no
// marks), in Chromium, median of 40 each, on the clock and as main-thread busy
// time from a trace. Target: marked at most 2× unmarked, and under 50 ms.
//
//   npx vite-node bench/files/search-results.bench.ts
import { mkdirSync, writeFileSync } from 'node:fs';
import { loadavg } from 'node:os';
import { reportFigures } from '../figures';
import { ms, repo, tracedInChromium } from './chromium';

type S = { median: number; p95: number; max: number; n: number };
type R = { results: number; marks: number; marked: S; plain: S };

const { result: r, busy } = await tracedInChromium<R>('resultsBench', { runs: 40 }, ['marked', 'plain']);
const q = (xs: number[], p: number) => [...xs].sort((a, b) => a - b)[Math.min(xs.length - 1, Math.ceil(xs.length * p) - 1)];
const ratio = r.marked.median / r.plain.median;
const busyRatio = q(busy.marked, 0.5) / q(busy.plain, 0.5);
console.log(`${r.results} results, ${r.marks} marks: marked ${ms(r.marked.median)} (p95 ${ms(r.marked.p95)}), unmarked ${ms(r.plain.median)} (p95 ${ms(r.plain.p95)})`);
console.log(`main-thread busy time: marked ${ms(q(busy.marked, 0.5))} (p95 ${ms(q(busy.marked, 0.95))}), unmarked ${ms(q(busy.plain, 0.5))} (p95 ${ms(q(busy.plain, 0.95))})`);
console.log(`target: marked ≤ 2× unmarked: clock ×${ratio.toFixed(2)}, busy ×${busyRatio.toFixed(2)} — ${ratio <= 2 && busyRatio <= 2 ? 'met' : 'NOT met'}`);
console.log(`target: under 50 ms: clock median ${ms(r.marked.median)}, busy median ${ms(q(busy.marked, 0.5))} — ${q(busy.marked, 0.5) < 50 ? 'met' : 'NOT met'}`);
console.log(`machine load average during the run: ${loadavg().map((l) => l.toFixed(1)).join(', ')}`);
mkdirSync(`${repo}/bench/results`, { recursive: true });
writeFileSync(`${repo}/bench/results/search-results.json`, JSON.stringify({ ...r, busy, ratio, busyRatio }, null, 2));
reportFigures('search-results', [
  { what: `Search results, ${r.results} with ${r.marks} marks: main-thread median`, value: q(busy.marked, 0.5), floor: q(busy.plain, 0.5), unit: 'ms', maxRatio: 2, atMost: 50, floorIs: 'the same results unmarked' },
]);
