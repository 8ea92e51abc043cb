// searchVaultFiles over indexes of 10,000 and 50,000 entries, ms per query.
// Target: under 2 ms per query at 10,000 entries, growing linearly.
//
//   npx vite-node bench/foundation2/vault-search.bench.ts
import { mkdirSync, writeFileSync } from 'node:fs';
import { reportFigures } from '../figures';
import { inChromium, repo } from './chromium';

const TARGET_MS = 2;
const results = await inChromium<Array<{ entries: number; perQuery: Record<string, number>; meanMs: number; worstMs: number }>>('searchBench', [10_000, 50_000]);
for (const r of results) {
  const each = Object.entries(r.perQuery).map(([q, ms]) => `${JSON.stringify(q)} ${ms.toFixed(3)}`).join(', ');
  console.log(`searchVaultFiles, ${r.entries} entries: mean ${r.meanMs.toFixed(3)} ms, worst ${r.worstMs.toFixed(3)} ms per query (${each})`);
}
const [small, large] = results;
const growth = large.worstMs / small.worstMs;
console.log(`worst-query growth 10,000 → 50,000 entries: ×${growth.toFixed(2)} (linear is ×5)`);
console.log(`target: < ${TARGET_MS} ms per query at 10,000 entries: ${small.worstMs < TARGET_MS ? 'met' : 'NOT met'}`);
mkdirSync(`${repo}/bench/results`, { recursive: true });
writeFileSync(`${repo}/bench/results/foundation-vault-search.json`, JSON.stringify({ targetMs: TARGET_MS, results, growth }, null, 2));
reportFigures('foundation-vault-search', [
  { what: 'searchVaultFiles, 10,000 entries: worst query', value: small.worstMs, unit: 'ms', atMost: TARGET_MS },
  { what: 'searchVaultFiles, 10,000 → 50,000 entries: growth', value: large.worstMs, floor: small.worstMs, unit: 'ms', maxRatio: 5, floorIs: 'the worst query at 10,000 (linear growth is 5×)' },
]);
