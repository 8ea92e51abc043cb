// Palette ranking per keystroke over an indexed vault of 10,000 and 50,000
// files, in Chromium. Target: p95 under 16 ms (one frame) at 50,000 files,
// growing linearly with the index.
//
//   npx vite-node bench/workspace/palette-ranking.bench.ts
import { mkdirSync, writeFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { repo, startBenchRig } from '../chromium-rig';

const here = fileURLToPath(new URL('.', import.meta.url));
const SIZES = [10_000, 50_000];
const ROUNDS = 12;
const TARGET_MS = 16;

const words = ['meeting', 'notes', 'budget', 'review', 'onboarding', 'standup', 'roadmap', 'brief', 'q3', 'launch', 'design', 'research', 'interview', 'retro', 'plan'];

/** A vault of `n` files in one folder listing, so the crawl indexes them all. */
function listing(n: number) {
  const nodes = [];
  for (let i = 0; i < n; i++) {
    const a = words[i % words.length];
    const b = words[(i * 7 + 3) % words.length];
    const folder = `projects/p${i % 40}/${words[(i >> 3) % words.length]}`;
    const name = `${a}-${b}-${i}.md`;
    nodes.push({ path: `${folder}/${name}`, name, is_dir: false, size: 1000 + (i % 5000) });
  }
  return JSON.stringify({ nodes });
}

const rig = await startBenchRig(here);

const results: Array<Record<string, number>> = [];
try {
  for (const size of SIZES) {
    // The crawl's folder listing is answered here; every other outside request is refused.
    const page = await rig.newPage({ allow: (url) => /vault\/tree/.test(url.href) });
    const body = listing(size);
    await page.route(/\/api\/mobile\/vault\/tree/, (route) => {
      const prefix = new URL(route.request().url()).searchParams.get('prefix');
      return route.fulfill({ status: 200, contentType: 'application/json', body: prefix ? '{"nodes":[]}' : body, headers: { 'Access-Control-Allow-Origin': rig.origin, 'Access-Control-Allow-Credentials': 'true' } });
    });
    await page.goto(`${rig.origin}/palette-bench.html`);
    await page.waitForFunction(() => (window as unknown as { benchReady?: boolean }).benchReady === true);
    // One warm-up pass so the JIT has seen the code, then the measured run.
    const r = await page.evaluate(async (rounds) => {
      const w = window as unknown as { runBench: (n: number) => Promise<Record<string, number>> };
      const warm = await w.runBench(2);
      return { ...(await w.runBench(rounds)), indexMs: warm.indexMs };
    }, ROUNDS);
    results.push({ size, ...r });
    await page.close();
  }
} finally {
  await rig.close();
}

for (const r of results) {
  console.log(
    `palette per keystroke, ${r.files} files: p95 ${r.p95.toFixed(3)} ms, mean ${r.mean.toFixed(3)} ms, max ${r.max.toFixed(3)} ms ` +
      `(${r.keystrokes} keystrokes; index built in ${r.indexMs.toFixed(0)} ms)`,
  );
}
const [small, large] = results;
const ratio = large.p95 / small.p95;
console.log(`p95 growth 10,000 → 50,000 files: ×${ratio.toFixed(2)} (linear is ×5)`);
console.log(`target: p95 < ${TARGET_MS} ms at 50,000 files: ${large.p95 < TARGET_MS ? 'met' : 'NOT met'}`);
mkdirSync(`${repo}/bench/results`, { recursive: true });
writeFileSync(`${repo}/bench/results/palette-ranking.json`, JSON.stringify({ targetMs: TARGET_MS, results, growth: ratio }, null, 2));
