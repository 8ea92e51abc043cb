// The document export in Chromium: a record of 60 sections (three paragraphs,
// about 1.5 KB a section) made to bytes in each format, first use (the
// writer's modules loaded on a fresh page) and warm (median of rounds), and
// 120 sections warm. Floors in the same run: for Word and PowerPoint, the
// file's own parts zipped again with JSZip at the writer's level; for
// markdown and the print page, JSON.stringify of the record.
// Targets: warm Word and PowerPoint at most 3× their floor and under 1 s;
// 120 sections at most 2.3× the time of 60. The bench serves the sources
// through Vite's dev server, so "first use" loads the writers' modules as the
// dev server serves them; the production chunk sizes are printed from a build.
// Results go to bench/results/documents-export.json.
//
//   npx vite-node bench/documents/export.bench.ts
import { mkdirSync, readdirSync, statSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import type { Page } from 'playwright-core';
import { repo, startBenchRig } from '../chromium-rig';
import { buildPage } from '../../tests/e2e/harness';

const here = fileURLToPath(new URL('.', import.meta.url));
const ROUNDS = Number(process.env.LYRVAN_BENCH_RUNS) || 9;
const FORMATS = ['md', 'docx', 'pptx', 'xlsx', 'pdf'] as const;
const TARGET_RATIO = 3;
const TARGET_MS = 1000;
const TARGET_GROWTH = 2.3;

type Run = { ms: number; bytes: number };
const median = (xs: number[]) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

const rig = await startBenchRig(here);
const call = (page: Page, name: string, ...args: unknown[]) =>
  page.evaluate(
    ([n, a]) => (window as unknown as { benches: Record<string, (...x: unknown[]) => Promise<unknown>> }).benches[n as string](...(a as unknown[])),
    [name, args] as const,
  ) as Promise<Run>;

async function freshPage(): Promise<Page> {
  const page = await rig.newPage();
  page.on('pageerror', (e) => console.error('page error:', e.message));
  await page.goto(`${rig.origin}/export-bench.html`);
  await page.waitForFunction(() => (window as unknown as { benchReady?: boolean }).benchReady === true, null, { timeout: 120_000 });
  return page;
}

const results: Record<string, unknown> = { rounds: ROUNDS };
try {
  // First use: a fresh page per format, so each loads its writer once. The
  // dev server's first transform of a module is kept apart by a warm-up page.
  // The dev server bundles a library it meets for the first time and reloads
  // the page meanwhile; the warm-up goes again after such a reload.
  const warmUp = await freshPage();
  for (const f of FORMATS) {
    for (let attempt = 0; ; attempt++) {
      try {
        await call(warmUp, 'once', f, 1);
        break;
      } catch (err) {
        if (attempt >= 3) throw err;
        await warmUp.waitForFunction(() => (window as unknown as { benchReady?: boolean }).benchReady === true, null, { timeout: 120_000 });
      }
    }
  }
  await warmUp.close();
  const first: Record<string, number> = {};
  for (const f of FORMATS) {
    const page = await freshPage();
    first[f] = (await call(page, 'once', f, 60)).ms;
    await page.close();
  }

  const page = await freshPage();
  const table: Record<string, unknown> = {};
  let met = true;
  for (const f of FORMATS) {
    const warm: number[] = [];
    const floors: number[] = [];
    const warm120: number[] = [];
    let bytes = 0;
    await call(page, 'once', f, 60);
    for (let r = 0; r < ROUNDS; r++) {
      const w = await call(page, 'once', f, 60);
      warm.push(w.ms);
      bytes = w.bytes;
      floors.push((await call(page, 'floor', f, 60)).ms);
      warm120.push((await call(page, 'once', f, 120)).ms);
    }
    const row = { first: first[f], warm: median(warm), floor: median(floors), ratio: median(warm) / median(floors), at120: median(warm120), growth: median(warm120) / median(warm), bytes };
    table[f] = row;
    const gated = f === 'docx' || f === 'pptx';
    const ok = !gated || (row.ratio <= TARGET_RATIO && row.warm < TARGET_MS);
    const grows = row.growth <= TARGET_GROWTH;
    if (!ok || (gated && !grows)) met = false;
    console.log(
      `${f.padEnd(5)} first ${row.first.toFixed(1)} ms  warm ${row.warm.toFixed(3)} ms  floor ${row.floor.toFixed(3)} ms  ratio ${row.ratio.toFixed(2)}×` +
        `${gated ? ` (target ≤ ${TARGET_RATIO}×, < ${TARGET_MS} ms) ${ok ? 'met' : 'NOT met'}` : ''}` +
        `  120 sections ${row.at120.toFixed(3)} ms = ${row.growth.toFixed(2)}× (target ≤ ${TARGET_GROWTH}×) ${grows ? 'met' : 'NOT met'}  ${bytes} bytes`,
    );
  }
  results.formats = table;
  results.targetsMet = met;

  // The chunks the production build makes of the writers.
  const dist = await buildPage();
  const chunks = Object.fromEntries(
    readdirSync(join(dist, 'assets'))
      .filter((n) => /^(lib-docx|lib-pptx|lib-xlsx|index)-.*\.js$/.test(n))
      .map((n) => [n, statSync(join(dist, 'assets', n)).size]),
  );
  results.chunks = chunks;
  for (const [n, size] of Object.entries(chunks)) console.log(`chunk ${n}: ${(size / 1024).toFixed(1)} KiB`);
  mkdirSync(`${repo}/bench/results`, { recursive: true });
  writeFileSync(`${repo}/bench/results/documents-export.json`, JSON.stringify(results, null, 2));
} finally {
  await rig.close();
}
