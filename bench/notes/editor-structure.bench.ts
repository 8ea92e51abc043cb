// Structural edits in the note editor, in Chromium: the time from the event to
// the frame after it for an Enter split, a Backspace join, a slash pick of
// "Table", a row drag from the first row to the last and a paste of 100
// blocks, in notes of 1,000 and 5,000 mixed blocks; and mount to first paint.
// Floors in the same run: the same list change applied to a keyed Preact list
// of the editor's own rows as static, memoised elements, and the same rows'
// HTML set by one innerHTML for first paint. Medians of 7 runs.
// Targets: structural edits under 100 ms at 1,000 blocks and at most 2× the
// floor; first paint under 300 ms at 1,000 blocks; both at most linear to 5,000.
// The floor's change is brought into view first, as the editor's is (the
// caret's row, the drop's row): a change off screen is neither laid out nor
// drawn. Each edit also reports the rows the editor drew for it.
//
//   npx vite-node bench/notes/editor-structure.bench.ts
import { mkdirSync, writeFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import type { Page } from 'playwright-core';
import { repo, startBenchRig } from '../chromium-rig';

type Kind = 'enter' | 'join' | 'slash' | 'drag' | 'paste';
type Bench = {
  mixedNote(n: number): string;
  mountEditor(md: string): Promise<{ first: number; all: number }>;
  paintFloor(): Promise<number>;
  prepare(kind: 'enter' | 'join' | 'slash', row: number): void;
  arm(): void;
  nextSample(count: number): Promise<number>;
  paste(row: number): Promise<number>;
  scrollToRow(index: number): Promise<void>;
  rows(): number;
  rowRenders(): number;
  mountFloor(): Promise<void>;
  floorChange(kind: Kind, row: number): Promise<number>;
};
declare const bench: Bench;

const here = fileURLToPath(new URL('.', import.meta.url));
const SIZES = [1_000, 5_000];
const RUNS = 7;
const KINDS: Kind[] = ['enter', 'join', 'slash', 'drag', 'paste'];

const median = (xs: number[]) => [...xs].sort((a, b) => a - b)[xs.length >> 1];
const rowCount = (page: Page) => page.evaluate(() => bench.rows());

/** Rows drawn by the last editor run (the drag's own marks while it moves included). */
let drawn = 0;

async function editorRun(page: Page, kind: Kind, size: number, run: number, sampled: { n: number }): Promise<number> {
  const row = (size >> 1) + run * 7;
  const before = await rowCount(page);
  const rendersBefore = await page.evaluate(() => bench.rowRenders());
  let ms: number;
  if (kind === 'paste') {
    ms = await page.evaluate((r) => bench.paste(r), row);
  } else if (kind === 'drag') {
    const firstId = await page.evaluate(() => document.querySelector('.bn-row')!.getAttribute('data-bid'));
    await page.evaluate(() => bench.scrollToRow(0));
    const first = page.locator('.bn-row').first();
    await first.hover();
    const h = (await first.locator('.bn-handle').boundingBox())!;
    await page.mouse.move(h.x + h.width / 2, h.y + h.height / 2);
    await page.mouse.down();
    await page.evaluate(() => bench.scrollToRow(bench.rows() - 1));
    const last = (await page.locator('.bn-row').last().boundingBox())!;
    await page.mouse.move(last.x + 200, last.y + last.height / 2, { steps: 3 });
    await page.evaluate(() => bench.arm());
    await page.mouse.up();
    ms = await page.evaluate((n) => bench.nextSample(n), ++sampled.n);
    const lastId = await page.evaluate(() => [...document.querySelectorAll('.bn-row')].at(-1)!.getAttribute('data-bid'));
    if (lastId !== firstId) throw new Error('the drag moved nothing');
  } else {
    await page.evaluate(([k, r]) => bench.prepare(k as 'enter', r as number), [kind, row] as const);
    if (kind === 'slash') await page.keyboard.type('/tab');
    await page.evaluate(() => bench.arm());
    await page.keyboard.press(kind === 'join' ? 'Backspace' : 'Enter');
    ms = await page.evaluate((n) => bench.nextSample(n), ++sampled.n);
  }
  const after = await rowCount(page);
  drawn = (await page.evaluate(() => bench.rowRenders())) - rendersBefore;
  const expected = { enter: 1, join: -1, slash: 0, drag: 0, paste: 100 }[kind];
  if (after - before !== expected) throw new Error(`${kind} changed the rows by ${after - before}`);
  return ms;
}

const rig = await startBenchRig(here);
const results: Array<Record<string, unknown>> = [];
const say = (s: string) => console.log(s);
try {
  const page = await rig.newPage({ viewport: { width: 1360, height: 900 } });
  await page.goto(`${rig.origin}/structure-bench.html`);
  await page.waitForFunction(() => (window as unknown as { benchReady?: boolean }).benchReady === true);
  // Warm-up: every path once on a small note.
  const warm = await page.evaluate(() => bench.mixedNote(300));
  for (const kind of KINDS) {
    await page.evaluate((m) => bench.mountEditor(m), warm);
    await editorRun(page, kind, 300, 0, { n: 0 });
  }

  for (const size of SIZES) {
    const md = await page.evaluate((n) => bench.mixedNote(n), size);
    const paint: number[] = [];
    const paintAll: number[] = [];
    const paintFloor: number[] = [];
    for (let i = 0; i < 5; i++) {
      const mounted = await page.evaluate((m) => bench.mountEditor(m), md);
      paint.push(mounted.first);
      paintAll.push(mounted.all);
      paintFloor.push(await page.evaluate(() => bench.paintFloor()));
    }
    const firstPaint = { editor: median(paint), allRows: median(paintAll), floor: median(paintFloor) };
    results.push({ size, op: 'first paint', ...firstPaint });
    say(
      `${String(size).padStart(5)} blocks, first paint : editor ${firstPaint.editor.toFixed(1)} ms, floor (every row) ${firstPaint.floor.toFixed(1)} ms (×${(firstPaint.editor / firstPaint.floor).toFixed(2)}); ` +
        `every row drawn ${firstPaint.allRows.toFixed(1)} ms (×${(firstPaint.allRows / firstPaint.floor).toFixed(2)})`,
    );

    for (const kind of KINDS) {
      await page.evaluate((m) => bench.mountEditor(m), md);
      const sampled = { n: 0 };
      const editor: number[] = [];
      const rowsDrawn: number[] = [];
      for (let run = 0; run < RUNS; run++) {
        editor.push(await editorRun(page, kind, size, run, sampled));
        rowsDrawn.push(drawn);
      }
      await page.evaluate(() => bench.mountFloor());
      const floor: number[] = [];
      for (let run = 0; run < RUNS; run++) floor.push(await page.evaluate(([k, r]) => bench.floorChange(k as Kind, r as number), [kind, (size >> 1) + run * 7] as const));
      const figure = { editor: median(editor), editorMax: Math.max(...editor), floor: median(floor), rowsDrawn: median(rowsDrawn) };
      results.push({ size, op: kind, ...figure });
      say(
        `${String(size).padStart(5)} blocks, ${kind.padEnd(11)}: editor ${figure.editor.toFixed(1)} ms (max ${figure.editorMax.toFixed(1)}), ` +
          `floor ${figure.floor.toFixed(1)} ms (×${(figure.editor / figure.floor).toFixed(2)}), rows drawn ${figure.rowsDrawn}`,
      );
    }
  }
} finally {
  await rig.close();
}

const at = (size: number, op: string) => results.find((r) => r.size === size && r.op === op) as { editor: number; floor: number };
const edits = KINDS.map((k) => at(1_000, k));
const worstEdit = Math.max(...edits.map((e) => e.editor));
const worstRatio = Math.max(...edits.map((e) => e.editor / e.floor));
say(`target structural edits < 100 ms at 1,000 blocks: worst ${worstEdit.toFixed(1)} ms ${worstEdit < 100 ? 'met' : 'NOT met'}; at most 2× the floor: worst ×${worstRatio.toFixed(2)} ${worstRatio <= 2 ? 'met' : 'NOT met'}`);
say(`target first paint < 300 ms at 1,000 blocks: ${at(1_000, 'first paint').editor.toFixed(1)} ms ${at(1_000, 'first paint').editor < 300 ? 'met' : 'NOT met'}`);
for (const op of ['first paint', ...KINDS]) say(`growth 1,000 → 5,000 blocks, ${op}: ×${(at(5_000, op).editor / at(1_000, op).editor).toFixed(2)} (linear is ×5)`);
mkdirSync(`${repo}/bench/results`, { recursive: true });
writeFileSync(`${repo}/bench/results/notes-editor-structure.json`, JSON.stringify({ runs: RUNS, results }, null, 2));
