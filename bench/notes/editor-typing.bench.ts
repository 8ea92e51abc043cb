// Typing into the note editor, in Chromium: the time from each keydown to the
// frame after it, p50 and p95 over 200 characters typed at the end of the
// first, middle and last block of notes of 100, 1,000 and 5,000 mixed blocks,
// and the rows drawn per keystroke. Floor in the same run: the same blocks as
// plain editable divs whose input handler only reads their HTML. Headless
// Chromium draws at the display's pace (about 17 ms a frame), so each figure
// comes twice: to the next frame as measured, and the work alone (keydown to
// the end of input handling, plus the frame's drawing).
// Also one 100 KB line of "[", of unclosed "[[" and of unpaired "**".
// Targets: p95 under 16 ms at 1,000 blocks and under 50 ms at 5,000, no row
// drawn, growth at most linear; p95 under 50 ms for the long lines.
//
//   npx vite-node bench/notes/editor-typing.bench.ts
import { mkdirSync, writeFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import type { Page } from 'playwright-core';
import { repo, startBenchRig } from '../chromium-rig';

const here = fileURLToPath(new URL('.', import.meta.url));
const SIZES = [100, 1_000, 5_000];
const KEYS = 200;
const TYPED = 'the quick brown fox jumps over a lazy dog ';

type Bench = {
  mixedNote(n: number): string;
  mountEditor(md: string): void;
  mountFloor(md: string): void;
  focusRow(i: number): void;
  awaitSamples(n: number): Promise<void>;
  composeMs(md: string): number;
  resetSamples(): void;
  samples(): Array<{ frame: number; work: number }>;
  rowRenders(): number;
  changes(): number;
};
declare const bench: Bench;

const fig = (p50: number, p95: number) => `${p50.toFixed(2)}/${p95.toFixed(2)} ms`;

function quantile(xs: number[], q: number): number {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.min(s.length - 1, Math.ceil(s.length * q) - 1)];
}

interface Run { p50: number; p95: number; workP50: number; workP95: number; rowsPerKey: number; changes: number }

async function typeInto(page: Page, kind: 'editor' | 'floor', markdown: string, row: number): Promise<Run> {
  await page.evaluate(([k, md]) => (k === 'editor' ? bench.mountEditor(md) : bench.mountFloor(md)), [kind, markdown] as const);
  await page.waitForFunction(() => !document.querySelector('.bn-blocks[aria-busy]'));
  await page.evaluate((r) => bench.focusRow(r), row);
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => setTimeout(r))));
  await page.evaluate(() => bench.resetSamples());
  const rowsBefore = await page.evaluate(() => bench.rowRenders());
  for (let i = 0; i < KEYS; i++) {
    await page.keyboard.press(TYPED[i % TYPED.length] === ' ' ? 'Space' : TYPED[i % TYPED.length]);
    await page.evaluate((n) => bench.awaitSamples(n), i + 1);
  }
  const samples = await page.evaluate(() => bench.samples());
  const rows = (await page.evaluate(() => bench.rowRenders())) - rowsBefore;
  const changes = await page.evaluate(() => bench.changes());
  // A trailing blank changes no text (trailing blanks are not kept), every letter does.
  const letters = Array.from({ length: KEYS }, (_, i) => TYPED[i % TYPED.length]).filter((c) => c !== ' ').length;
  if (kind === 'editor' && changes < letters) throw new Error(`${changes} changes for ${letters} letters typed`);
  const frame = samples.map((s) => s.frame);
  const work = samples.map((s) => s.work);
  return {
    p50: quantile(frame, 0.5),
    p95: quantile(frame, 0.95),
    workP50: quantile(work, 0.5),
    workP95: quantile(work, 0.95),
    rowsPerKey: rows / KEYS,
    changes,
  };
}

const rig = await startBenchRig(here);
const results: Array<Record<string, unknown>> = [];
const lines: string[] = [];
const say = (s: string) => { console.log(s); lines.push(s); };
try {
  const page = await rig.newPage({ viewport: { width: 1360, height: 900 } });
  await page.goto(`${rig.origin}/editor-bench.html`);
  await page.waitForFunction(() => (window as unknown as { benchReady?: boolean }).benchReady === true);
  // Warm-up: the JIT sees the code before anything is measured.
  const warm = await page.evaluate(() => bench.mixedNote(200));
  await typeInto(page, 'editor', warm, 100);
  await typeInto(page, 'floor', warm, 100);

  for (const size of SIZES) {
    const md = await page.evaluate((n) => bench.mixedNote(n), size);
    const composeMs = await page.evaluate((m) => bench.composeMs(m), md);
    for (const [where, row] of [['first', 0], ['middle', size >> 1], ['last', size - 1]] as const) {
      const editor = await typeInto(page, 'editor', md, row);
      const floor = await typeInto(page, 'floor', md, row);
      results.push({ size, where, editor, floor, composeMs });
      say(
        `${String(size).padStart(5)} blocks, ${where.padEnd(6)}: next frame p50/p95 ${fig(editor.p50, editor.p95)} (floor ${fig(floor.p50, floor.p95)}), ` +
          `work ${fig(editor.workP50, editor.workP95)} (floor ${fig(floor.workP50, floor.workP95)}, ×${(editor.workP95 / floor.workP95).toFixed(2)}), ` +
          `${editor.rowsPerKey} rows/key, compose ${composeMs.toFixed(2)} ms = ${((composeMs / editor.workP50) * 100).toFixed(0)}% of the work`,
      );
    }
  }

  for (const [name, line] of [
    ['100 KB of "["', '['.repeat(100_000)],
    ['100 KB of unclosed "[["', '[['.repeat(50_000)],
    // A line of asterisks alone would be a divider.
    ['100 KB of unpaired "**"', '**' + ' lorem'.repeat(16_666)],
  ] as const) {
    const editor = await typeInto(page, 'editor', line, 0);
    const floor = await typeInto(page, 'floor', line, 0);
    results.push({ line: name, editor, floor });
    say(
      `${name.padEnd(26)}: next frame ${fig(editor.p50, editor.p95)} (floor ${fig(floor.p50, floor.p95)}), work ${fig(editor.workP50, editor.workP95)} ` +
        `(floor ${fig(floor.workP50, floor.workP95)}); target p95 < 50 ms: ${editor.p95 < 50 ? 'met' : 'NOT met'}`,
    );
  }
} finally {
  await rig.close();
}

const worst = (size: number, key: 'p95' | 'workP95') => Math.max(...results.filter((r) => r.size === size).map((r) => (r.editor as Run)[key]));
for (const [size, target] of [[1_000, 16], [5_000, 50]]) {
  const frame = worst(size, 'p95');
  const work = worst(size, 'workP95');
  say(`target p95 < ${target} ms at ${size} blocks: next frame ${frame.toFixed(2)} ms ${frame < target ? 'met' : 'NOT met'}; work ${work.toFixed(2)} ms ${work < target ? 'met' : 'NOT met'}`);
}
say(`work p95 growth 1,000 → 5,000 blocks: ×${(worst(5_000, 'workP95') / worst(1_000, 'workP95')).toFixed(2)} (linear is ×5)`);
const rowsDrawn = results.some((r) => (r.editor as Run).rowsPerKey > 0);
say(`rows drawn while typing: ${rowsDrawn ? 'some (NOT met)' : 'none (met)'}`);
mkdirSync(`${repo}/bench/results`, { recursive: true });
writeFileSync(`${repo}/bench/results/notes-editor-typing.json`, JSON.stringify({ keys: KEYS, results }, null, 2));
