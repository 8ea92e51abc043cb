// The note page in Chromium: keydown to the next frame, p50 and p95 over 200
// characters typed at the end of the middle block, in the whole note page at
// 1,000 and 5,000 mixed blocks, next to the bare block editor on the same
// note in the same run (the floor); and the opening of a note, from the read's
// answer to the first editable field, next to the parse of the text plus a
// bare editor mount (the floor), median of 5 openings.
// Targets: typing p95 at most 1.5× the floor at 1,000 blocks and under 50 ms
// at 5,000; opening at most 1.3× its floor at 5,000 blocks, growth at most
// linear from 1,000 to 5,000.
//
//   npx vite-node bench/notes/note-page.bench.ts
import { mkdirSync, writeFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import type { Page } from 'playwright-core';
import { repo, startBenchRig } from '../chromium-rig';

const here = fileURLToPath(new URL('.', import.meta.url));
const SIZES = [1_000, 5_000];
const KEYS = 200;
const OPENINGS = 5;
const TYPED = 'the quick brown fox jumps over a lazy dog ';

type Bench = {
  mixedNote(n: number): string;
  mountPage(md: string): Promise<number>;
  mountBare(md: string): Promise<number>;
  focusRow(i: number): void;
  awaitSamples(n: number): Promise<void>;
  resetSamples(): void;
  samples(): number[];
};
declare const bench: Bench;

function quantile(xs: number[], q: number): number {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.min(s.length - 1, Math.ceil(s.length * q) - 1)];
}
const fig = (xs: number[]) => `${quantile(xs, 0.5).toFixed(2)}/${quantile(xs, 0.95).toFixed(2)} ms`;

async function typeInto(page: Page, kind: 'page' | 'bare', markdown: string): Promise<number[]> {
  await page.evaluate(([k, md]) => (k === 'page' ? bench.mountPage(md) : bench.mountBare(md)), [kind, markdown] as const);
  await page.waitForFunction(() => !document.querySelector('.bn-blocks[aria-busy]'));
  await page.evaluate((n) => bench.focusRow(n), (markdown.split('\n\n').length >> 1));
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => setTimeout(r))));
  await page.evaluate(() => bench.resetSamples());
  for (let i = 0; i < KEYS; i++) {
    await page.keyboard.press(TYPED[i % TYPED.length] === ' ' ? 'Space' : TYPED[i % TYPED.length]);
    await page.evaluate((n) => bench.awaitSamples(n), i + 1);
  }
  return page.evaluate(() => bench.samples());
}

async function openings(page: Page, kind: 'page' | 'bare', markdown: string): Promise<number> {
  const ms: number[] = [];
  for (let i = 0; i < OPENINGS; i++) {
    ms.push(await page.evaluate(([k, md]) => (k === 'page' ? bench.mountPage(md) : bench.mountBare(md)), [kind, markdown] as const));
    await page.waitForFunction(() => !document.querySelector('.bn-blocks[aria-busy]'));
  }
  return quantile(ms, 0.5);
}

const rig = await startBenchRig(here);
const results: Array<Record<string, unknown>> = [];
const lines: string[] = [];
const say = (s: string) => { console.log(s); lines.push(s); };
try {
  const page = await rig.newPage({ viewport: { width: 1360, height: 900 } });
  await page.goto(`${rig.origin}/note-page-bench.html`);
  await page.waitForFunction(() => (window as unknown as { benchReady?: boolean }).benchReady === true);
  const warm = await page.evaluate(() => bench.mixedNote(200));
  await typeInto(page, 'page', warm);
  await typeInto(page, 'bare', warm);
  await openings(page, 'page', warm);
  await openings(page, 'bare', warm);

  for (const size of SIZES) {
    const md = await page.evaluate((n) => bench.mixedNote(n), size);
    const full = await typeInto(page, 'page', md);
    const bare = await typeInto(page, 'bare', md);
    const open = await openings(page, 'page', md);
    const openFloor = await openings(page, 'bare', md);
    const ratio = quantile(full, 0.95) / quantile(bare, 0.95);
    results.push({ size, typing: { page: quantile(full, 0.95), floor: quantile(bare, 0.95) }, opening: { page: open, floor: openFloor } });
    say(
      `${String(size).padStart(5)} blocks: typing p50/p95 ${fig(full)} (floor ${fig(bare)}, ×${ratio.toFixed(2)}); ` +
        `opening ${open.toFixed(1)} ms (floor ${openFloor.toFixed(1)} ms, ×${(open / openFloor).toFixed(2)})`,
    );
  }
} finally {
  await rig.close();
}

const at = (size: number) => results.find((r) => r.size === size) as { typing: { page: number; floor: number }; opening: { page: number; floor: number } };
const [small, large] = [at(1_000), at(5_000)];
say(`target typing p95 ≤ 1.5× floor at 1,000 blocks: ×${(small.typing.page / small.typing.floor).toFixed(2)} ${small.typing.page <= 1.5 * small.typing.floor ? 'met' : 'NOT met'}`);
say(`target typing p95 < 50 ms at 5,000 blocks: ${large.typing.page.toFixed(2)} ms ${large.typing.page < 50 ? 'met' : 'NOT met'}`);
say(`target opening ≤ 1.3× floor at 5,000 blocks: ×${(large.opening.page / large.opening.floor).toFixed(2)} ${large.opening.page <= 1.3 * large.opening.floor ? 'met' : 'NOT met'}`);
say(`opening growth 1,000 → 5,000 blocks: ×${(large.opening.page / small.opening.page).toFixed(2)} (linear is ×5)`);
mkdirSync(`${repo}/bench/results`, { recursive: true });
writeFileSync(`${repo}/bench/results/notes-page.json`, JSON.stringify({ keys: KEYS, results, lines }, null, 2));
