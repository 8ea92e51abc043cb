// The Table and Board views in Chromium.
//
//   npx vite-node bench/plan/table-board.bench.ts
//
// First paint with 5,000 items grouped by status, next to the floor of the
// same page drawing 5,000 plain title rows with Preact in the same run (they
// take turns): targets at most 2 times the floor for the Table and 3 times
// for the Board, and at 20,000 items at most 5 times each view's time at
// 5,000. An edit at 5,000 items, from the store's commit until the next frame
// can be drawn (renders done, style and layout forced; the wait for the
// display's beat, up to 16.7 ms, is printed beside it): p95 under 16 ms, and
// only the edited row or card may change. A Board edit of the status, which
// moves the card to another column, is printed beside it. Missed targets are
// printed, not fatal.
import { mkdirSync, writeFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { repo, startBenchRig } from '../chromium-rig';

const here = fileURLToPath(new URL('.', import.meta.url));
const ROUNDS = 7;
const EDITS = 120;
const median = (xs: number[]) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const p95 = (xs: number[]) => {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.min(s.length - 1, Math.ceil(s.length * 0.95) - 1)];
};
const verdict = (ok: boolean) => (ok ? 'met' : 'NOT met');

type Kind = 'floor' | 'table' | 'board';
type EditRun = { times: number[]; framed: number[]; changed: number[] };
type W = {
  firstPaint(n: number, kind: Kind): Promise<number>;
  edits(n: number, kind: 'table' | 'board', count: number, moving?: boolean): Promise<EditRun>;
};

const rig = await startBenchRig(here);
let results: Record<string, unknown>;
try {
  const page = await rig.newPage({ viewport: { width: 1360, height: 900 } });
  await page.goto(`${rig.origin}/table-board-bench.html`);
  await page.waitForFunction(() => (window as unknown as { benchReady?: boolean }).benchReady === true);
  const run = <T>(fn: (w: W, ...a: any[]) => Promise<T>, ...args: unknown[]) => // eslint-disable-line @typescript-eslint/no-explicit-any
    page.evaluate(([src, a]) => new Function('w', 'a', `return (${src})(w, ...a)`)(window, a), [fn.toString(), args] as const) as Promise<T>;
  const paint = (n: number, kind: Kind) => run((w, m, k) => w.firstPaint(m, k), n, kind);

  // Warm-up, then rounds in turn.
  for (const kind of ['floor', 'table', 'board'] as const) await paint(5_000, kind);
  const t: Record<string, number[]> = { floor5: [], table5: [], board5: [], table20: [], board20: [] };
  for (let r = 0; r < ROUNDS; r++) {
    t.floor5.push(await paint(5_000, 'floor'));
    t.table5.push(await paint(5_000, 'table'));
    t.board5.push(await paint(5_000, 'board'));
    t.table20.push(await paint(20_000, 'table'));
    t.board20.push(await paint(20_000, 'board'));
  }
  const tableEdits = await run((w, n, k, c) => w.edits(n, k, c), 5_000, 'table', EDITS);
  const boardEdits = await run((w, n, k, c) => w.edits(n, k, c), 5_000, 'board', EDITS);
  const boardMoves = await run((w, n, k, c, m) => w.edits(n, k, c, m), 5_000, 'board', EDITS, true);
  await page.close();

  const first = Object.fromEntries(Object.entries(t).map(([k, xs]) => [k, median(xs)]));
  const ratio = { table: first.table5 / first.floor5, board: first.board5 / first.floor5 };
  const growth = { table: first.table20 / first.table5, board: first.board20 / first.board5 };
  console.log(`Floor (5,000 plain title rows): ${first.floor5.toFixed(1)} ms`);
  for (const [kind, target] of [['table', 2], ['board', 3]] as const) {
    const name = kind === 'table' ? 'Table' : 'Board';
    console.log(`${name} first paint, 5,000 items by status: ${first[`${kind}5`].toFixed(1)} ms; ×${ratio[kind].toFixed(2)} the floor (target ≤ ×${target}: ${verdict(ratio[kind] <= target)})`);
    console.log(`${name} first paint, 20,000 items: ${first[`${kind}20`].toFixed(1)} ms; ×${growth[kind].toFixed(2)} the time at 5,000 (target ≤ ×5: ${verdict(growth[kind] <= 5)})`);
  }
  const editLine = (name: string, e: EditRun, strict: boolean) => {
    const p = p95(e.times.slice(1));
    const most = Math.max(...e.changed);
    console.log(
      `${name} at 5,000 items: p95 ${p.toFixed(2)} ms, median ${median(e.times).toFixed(2)} ms` +
        (strict ? ` (target p95 < 16 ms: ${verdict(p < 16)})` : '') +
        `; with the wait for the next frame p95 ${p95(e.framed.slice(1)).toFixed(1)} ms; ` +
        `${strict ? 'rows or cards' : 'cards'} changed per edit at most ${most}` +
        (strict ? ` (target 1: ${verdict(most <= 1)})` : ''),
    );
    return { p95: p, most };
  };
  const figures = {
    table: editLine('Table edit (duration)', tableEdits, true),
    board: editLine('Board edit (priority)', boardEdits, true),
    boardMove: editLine('Board edit moving the card (status)', boardMoves, false),
  };
  results = { first, ratio, growth, edits: figures, runs: { tableEdits, boardEdits, boardMoves } };
} finally {
  await rig.close();
}
mkdirSync(`${repo}/bench/results`, { recursive: true });
writeFileSync(`${repo}/bench/results/plan-table-board.json`, JSON.stringify(results!, null, 2));
