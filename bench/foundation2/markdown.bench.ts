// renderMarkdown of a 50 KB answer with 20 unlabelled 100-line code fences:
// a cold render (no fence seen before), a warm one (the same answer again),
// and the answer re-rendered at every 1 % prefix as it streams in. Finished
// fences are highlighted and sanitised once; the fence still arriving is
// detected again at every prefix, which is most of a streamed render's cost.
//
//   npx vite-node bench/foundation2/markdown.bench.ts
import { mkdirSync, writeFileSync } from 'node:fs';
import { reportFigures } from '../figures';
import { inChromium, repo } from './chromium';

interface Stats { mean: number; p50: number; p95: number; max: number; n: number }
const r = await inChromium<{ bytes: number; cold: Stats; warm: Stats; stream: Stats & { total: number }; detectOneBlock: Stats }>('markdownBench');
const f = (n: number) => n.toFixed(1);
console.log(`renderMarkdown, ${(r.bytes / 1024).toFixed(1)} KB answer, 20 unlabelled 100-line fences:`);
console.log(`  cold render:  mean ${f(r.cold.mean)} ms, p50 ${f(r.cold.p50)} ms, max ${f(r.cold.max)} ms (${r.cold.n} runs)`);
console.log(`  warm render:  mean ${f(r.warm.mean)} ms, p50 ${f(r.warm.p50)} ms, max ${f(r.warm.max)} ms (${r.warm.n} runs)`);
console.log(`  every 1 % prefix (100 renders): total ${f(r.stream.total)} ms, mean ${f(r.stream.mean)} ms, p95 ${f(r.stream.p95)} ms, max ${f(r.stream.max)} ms`);
console.log(`  language detection of one 100-line block: p50 ${f(r.detectOneBlock.p50)} ms`);
mkdirSync(`${repo}/bench/results`, { recursive: true });
writeFileSync(`${repo}/bench/results/foundation-markdown.json`, JSON.stringify(r, null, 2));
reportFigures('foundation-markdown', [
  { what: `renderMarkdown, ${(r.bytes / 1024).toFixed(0)} KB answer: warm render`, value: r.warm.p50, floor: r.cold.p50, unit: 'ms', floorIs: 'the cold render' },
  { what: 'renderMarkdown at every 1 % prefix: p95 per render', value: r.stream.p95, unit: 'ms' },
]);
