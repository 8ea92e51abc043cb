// The Search surface's result list: 200 results with 300-character snippets
// drawn with a five-term query (every hit marked) and with no query (no
// marks), in Chromium, median of 40 each. Target: marked at most 2× unmarked,
// and under 50 ms.
//
//   npx vite-node bench/files/search-results.bench.ts
import { mkdirSync, writeFileSync } from 'node:fs';
import { loadavg } from 'node:os';
import { inChromium, ms, repo } from './chromium';

type S = { median: number; p95: number; max: number; n: number };
type R = { results: number; marks: number; marked: S; plain: S };

const [r] = await inChromium<R>('resultsBench', [{ runs: 40 }]);
const ratio = r.marked.median / r.plain.median;
console.log(`${r.results} results, ${r.marks} marks: marked ${ms(r.marked.median)} (p95 ${ms(r.marked.p95)}), unmarked ${ms(r.plain.median)} (p95 ${ms(r.plain.p95)})`);
console.log(`target: marked ≤ 2× unmarked: ×${ratio.toFixed(2)} — ${ratio <= 2 ? 'met' : 'NOT met'}; under 50 ms: ${r.marked.p95 < 50 ? 'met' : 'NOT met'}`);
console.log(`machine load average during the run: ${loadavg().map((l) => l.toFixed(1)).join(', ')}`);
mkdirSync(`${repo}/bench/results`, { recursive: true });
writeFileSync(`${repo}/bench/results/search-results.json`, JSON.stringify({ ...r, ratio }, null, 2));
