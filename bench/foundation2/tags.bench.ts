// suggestTags over 5,000 known tags, ms per call for typical queries.
//
//   npx vite-node bench/foundation2/tags.bench.ts
import { mkdirSync, writeFileSync } from 'node:fs';
import { reportFigures } from '../figures';
import { inChromium, repo } from './chromium';

const r = await inChromium<{ tags: number; rememberMs: number; perQuery: Record<string, number>; worstMs: number }>('tagBench');
const each = Object.entries(r.perQuery).map(([q, ms]) => `${q} ${ms.toFixed(3)}`).join(', ');
console.log(`suggestTags over ${r.tags} tags: worst ${r.worstMs.toFixed(3)} ms per call (${each}); remembering them took ${r.rememberMs.toFixed(1)} ms`);
mkdirSync(`${repo}/bench/results`, { recursive: true });
writeFileSync(`${repo}/bench/results/foundation-tags.json`, JSON.stringify(r, null, 2));
reportFigures('foundation-tags', [{ what: `suggestTags over ${r.tags} tags: worst call`, value: r.worstMs, unit: 'ms' }]);
