// The list editor's grid in Chromium.
//
//   npx vite-node bench/lists/lists.bench.ts
//   LISTS_BENCH_ROWS=1000 npx vite-node bench/lists/lists.bench.ts   (one size, a quick look)
//
// Lists of 1,000 and 5,000 rows × 8 typed columns (text, number, money, date,
// checkbox, select, url, text), the file read through a fetch answered in the
// page. Figures, each timed to the frame after its cause:
//  - first paint: the read's answer to the frame after the grid is in, median
//    of the openings; floor: the same cells (as the grid shows them, same
//    classes, header and totals) as one static table set by innerHTML, the two
//    taking turns.
//    Targets at 5,000 rows: under 1.5 s and at most 3× the floor.
//  - a filter keystroke: ‘brief 1’ typed into "Filter rows…" and taken back
//    key by key, per key the median of the rounds, then p95 over the keys;
//    floor: the same filter texts run over the rows with no view.
//    Target at 1,000 rows: under 50 ms.
//  - a sort toggle: clicks cycling a text and a number column (ascending,
//    descending, none); floor: the same sorts over the rows with no view.
//  - a cell commit: blur of a typed-in text or number cell to the frame after;
//    floor: the blur of a typed-in field of the static table, nothing rendered;
//    target at 1,000 rows under 50 ms; rows rendered per commit (cells Preact
//    rendered, by row; and body rows whose DOM changed): target one.
//  - growth: each figure at 5,000 rows over its figure at 1,000 (linear ≈ 5).
// "ready" beside a figure is the same time without the wait for the display's
// next beat (renders done, style and layout forced). Missed targets are
// printed, not fatal. Results go to bench/results/lists.json.
import { mkdirSync, writeFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { repo, startBenchRig } from '../chromium-rig';
import type { ListsBench } from './lists-bench.page';

declare const bench: ListsBench;

const here = fileURLToPath(new URL('.', import.meta.url));
const ONLY = Number(process.env.LISTS_BENCH_ROWS) || 0;
const SIZES: readonly number[] = ONLY ? [ONLY] : [1_000, 5_000];
// Rounds per size: every one of the 40,000 fields of the large list costs the
// browser real time, so the large list gets fewer rounds.
const PLAN = (n: number): { paints: number; rounds: number; commits: number } =>
  n <= 1_000 ? { paints: 5, rounds: 3, commits: 15 } : { paints: 3, rounds: 1, commits: 3 };
const TYPED = 'brief 1';
const FILTER_TEXTS = [...Array.from(TYPED, (_, i) => TYPED.slice(0, i + 1)), ...Array.from(TYPED, (_, i) => TYPED.slice(0, TYPED.length - 1 - i))];
// Item (text) then Qty (number), each through ascending, descending, none.
const SORT_CLICKS = [0, 0, 0, 1, 1, 1];

const quantile = (xs: number[], q: number) => {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.min(s.length - 1, Math.max(0, Math.ceil(s.length * q) - 1))];
};
const median = (xs: number[]) => quantile(xs, 0.5);
const p95 = (xs: number[]) => quantile(xs, 0.95);
/** Per step, the median over the rounds. */
const perStep = (rounds: number[][]) => rounds[0].map((_, k) => median(rounds.map((r) => r[k])));
const ms = (x: number) => `${x < 10 ? x.toFixed(2) : x.toFixed(1)} ms`;
const verdict = (ok: boolean) => (ok ? 'met' : 'NOT met');

// eslint-disable-next-line @typescript-eslint/no-explicit-any
const growthOf = (a: Record<string, any>, b: Record<string, any>) => ({
  paint: b.paint.editor / a.paint.editor,
  floor: b.paint.floor / a.paint.floor,
  filter: b.filter.framed / a.filter.framed,
  sort: b.sort.framed / a.sort.framed,
  commit: b.commit.framed / a.commit.framed,
});

const rig = await startBenchRig(here);
const results: Record<string, unknown> = {};
try {
  const page = await rig.newPage({ viewport: { width: 1360, height: 900 } });
  page.on('pageerror', (e) => console.error('page error:', e.message));
  await page.goto(`${rig.origin}/lists-bench.html`);
  await page.waitForFunction(() => (window as unknown as { benchReady?: boolean }).benchReady === true);

  // Warm-up: every path once at the small size.
  await page.evaluate(() => bench.floorPaint(1_000, false));
  await page.evaluate(() => bench.mountEditor(1_000));

  const perSize: Record<number, Record<string, any>> = {}; // eslint-disable-line @typescript-eslint/no-explicit-any
  for (const n of SIZES) {
    const { paints, rounds, commits: commitCount } = PLAN(n);
    const progress = (what: string) => console.error(`  … ${n.toLocaleString('en-US')} rows: ${what}`);
    progress('first paints');
    const editor: number[] = [];
    const floor: number[] = [];
    const plain: number[] = [];
    const parse: number[] = [];
    for (let r = 0; r < paints; r++) {
      floor.push(await page.evaluate((k) => bench.floorPaint(k, false), n));
      editor.push(await page.evaluate((k) => bench.mountEditor(k), n));
      plain.push(await page.evaluate((k) => bench.floorPaint(k, true), n));
      parse.push(await page.evaluate((k) => bench.parseMs(k), n));
    }

    // One editor for the interactions, as the last opening left it.
    await page.evaluate((k) => bench.mountEditor(k), n);
    const rowHeights = await page.evaluate(() => bench.rowHeights());
    const filters: { framed: number[]; ready: number[] }[] = [];
    const filterFloors: number[][] = [];
    const sorts: { framed: number[]; ready: number[] }[] = [];
    const sortFloors: number[][] = [];
    let shownPerKey: number[] = [];
    progress('filter keys and sort clicks');
    for (let r = 0; r < rounds; r++) {
      const f = await page.evaluate((t) => bench.filterKeys(t), FILTER_TEXTS);
      shownPerKey = f.shown;
      filters.push(f);
      filterFloors.push(await page.evaluate((t) => bench.filterFloor(t), FILTER_TEXTS));
      const s = await page.evaluate((c) => bench.sortClicks(c), SORT_CLICKS);
      if (s.shown.join() !== '1,-1,0,1,-1,0') throw new Error(`the sort cycle went ${s.shown.join()}`);
      sorts.push(s);
      sortFloors.push(await page.evaluate((c) => bench.sortFloor(c), SORT_CLICKS));
    }
    progress('cell commits');
    const commits = await page.evaluate((c) => bench.commits(c), commitCount);
    const commitFloor = await page.evaluate(([k, c]) => bench.floorCommits(k, c), [n, commitCount] as const);
    const io = await page.evaluate(() => bench.io());

    perSize[n] = {
      paint: { editor: median(editor), floor: median(floor), plain: median(plain), parse: median(parse), rounds: { editor, floor, plain } },
      filter: {
        framed: p95(perStep(filters.map((f) => f.framed))),
        ready: p95(perStep(filters.map((f) => f.ready))),
        median: median(perStep(filters.map((f) => f.framed))),
        floor: p95(perStep(filterFloors)),
        perKey: perStep(filters.map((f) => f.framed)),
        shownPerKey,
      },
      sort: {
        framed: median(perStep(sorts.map((s) => s.framed))),
        p95: p95(perStep(sorts.map((s) => s.framed))),
        ready: median(perStep(sorts.map((s) => s.ready))),
        floor: median(perStep(sortFloors)),
        floorP95: p95(perStep(sortFloors)),
        perClick: perStep(sorts.map((s) => s.framed)),
      },
      commit: {
        framed: median(commits.framed.slice(1)),
        p95: p95(commits.framed.slice(1)),
        ready: median(commits.ready.slice(1)),
        floor: median(commitFloor.slice(1)),
        renderedRows: Math.max(...commits.renderedRows),
        domRows: Math.max(...commits.domRows),
        totalsChanged: commits.totalsChanged,
        samples: commits.framed,
      },
      io,
      rowHeights,
    };
  }
  await page.evaluate(() => bench.clear());
  await page.close();

  const [a, b] = SIZES.map((n) => perSize[n]);
  const fmtN = (n: number) => n.toLocaleString('en-US');
  for (const n of SIZES) {
    const s = perSize[n];
    const big = n === 5_000;
    const ratio = s.paint.editor / s.paint.floor;
    console.log(`— ${fmtN(n)} rows × 8 columns`);
    console.log(
      `  first paint (answer → frame): ${ms(s.paint.editor)}; floor (same cells, static innerHTML table) ${ms(s.paint.floor)}; ×${ratio.toFixed(2)}` +
        (big ? ` (targets < 1,500 ms: ${verdict(s.paint.editor < 1500)}; ≤ ×3: ${verdict(ratio <= 3)})` : '') +
        `; text-only table ${ms(s.paint.plain)}; of it the file read ${ms(s.paint.parse)}`,
    );
    console.log(
      `  filter keystroke: p95 ${ms(s.filter.framed)}, median ${ms(s.filter.median)} (ready p95 ${ms(s.filter.ready)}); floor (filter, no view) p95 ${ms(s.filter.floor)}` +
        (big ? '' : ` (target < 50 ms: ${verdict(s.filter.framed < 50)})`) +
        `; rows drawn per key ${s.filter.shownPerKey.join(', ')}`,
    );
    console.log(`  sort toggle: median ${ms(s.sort.framed)}, p95 ${ms(s.sort.p95)} (ready median ${ms(s.sort.ready)}); floor (sort, no view) median ${ms(s.sort.floor)}, p95 ${ms(s.sort.floorP95)}`);
    console.log(
      `  cell commit (blur → frame): median ${ms(s.commit.framed)}, p95 ${ms(s.commit.p95)} (ready median ${ms(s.commit.ready)}); floor (blur of a field in the static table) median ${ms(s.commit.floor)}` +
        (big ? '' : ` (target < 50 ms: ${verdict(s.commit.framed < 50)})`) +
        `; rows rendered per commit ${s.commit.renderedRows} (target 1: ${verdict(s.commit.renderedRows <= 1)}), body rows whose DOM changed ${s.commit.domRows}`,
    );
    console.log(`  drawn row heights ${s.rowHeights.join(', ')} px`);
  }
  // Growth needs both sizes; a one-size run skips it.
  const growth = b ? growthOf(a, b) : null;
  if (growth)
    console.log(
      `— growth 1,000 → 5,000 rows (linear ≈ 5): first paint ×${growth.paint.toFixed(2)} (floor ×${growth.floor.toFixed(2)}; target linear, met up to ×5.5: ${verdict(growth.paint <= 5.5)}), ` +
        `filter ×${growth.filter.toFixed(2)}, sort ×${growth.sort.toFixed(2)}, commit ×${growth.commit.toFixed(2)}`,
    );
  Object.assign(results, { sizes: perSize, growth, filterTexts: FILTER_TEXTS, sortClicks: SORT_CLICKS });
} finally {
  await rig.close();
}
mkdirSync(`${repo}/bench/results`, { recursive: true });
writeFileSync(`${repo}/bench/results/lists${ONLY ? `-${ONLY}` : ''}.json`, JSON.stringify(results, null, 2));
