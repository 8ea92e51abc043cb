// The one table at the end of scripts/bench-all.sh: every bench of the run in
// order, each figure beside its floor with the ratio and the target, and the
// benches that failed or reported nothing.
//
//   npx vite-node bench/summary.ts bench/results/runs.tsv
import { existsSync, readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import type { FigureRow } from './figures';

const repo = fileURLToPath(new URL('..', import.meta.url));
const runsFile = process.argv[2] ?? `${repo}/bench/results/runs.tsv`;
const runs = readFileSync(runsFile, 'utf8')
  .split('\n')
  .filter(Boolean)
  .map((line) => {
    const [bench, rc, seconds, figures] = line.split('\t');
    return { bench, rc: Number(rc), seconds: Number(seconds), figures };
  });

const num = (n: number | undefined | null, unit: string) => {
  if (typeof n !== 'number' || !Number.isFinite(n)) return '—';
  const digits = Math.abs(n) >= 100 ? 0 : Math.abs(n) >= 10 ? 1 : 2;
  return `${n.toFixed(digits)} ${unit}`.trim();
};

const table: string[][] = [['bench', 'figure', 'value', 'floor', 'ratio', 'target', '']];
let failed = 0;
let missed = 0;
for (const run of runs) {
  const file = `${repo}/bench/results/figures/${run.figures}.json`;
  const rows: FigureRow[] = existsSync(file) ? JSON.parse(readFileSync(file, 'utf8')) : [];
  if (run.rc !== 0) {
    failed++;
    table.push([run.bench, run.rc === 124 ? `FAILED: no end within the time limit` : `FAILED (exit ${run.rc}); see its output above`, '', '', '', '', '']);
    continue;
  }
  if (!rows.length) {
    table.push([run.bench, 'reported no figures', '', '', '', '', '']);
    continue;
  }
  for (const r of rows) {
    if (r.met === false) missed++;
    table.push([
      run.bench,
      r.what + (r.floorIs ? ` (floor: ${r.floorIs})` : ''),
      num(r.value, r.unit),
      num(r.floor, r.unit),
      r.ratio === null ? '—' : `${r.ratio.toFixed(2)}×`,
      r.target,
      r.met === null ? '' : r.met ? 'met' : 'NOT met',
    ]);
  }
}

const widths = table[0].map((_, c) => Math.min(c === 1 ? 90 : 40, Math.max(...table.map((row) => row[c].length))));
const line = (row: string[]) => row.map((cell, c) => (c >= 2 && c <= 4 ? cell.padStart(widths[c]) : cell.padEnd(widths[c]))).join('  ').trimEnd();
console.log('\n== every figure beside its floor (same run)');
console.log(line(table[0]));
console.log(widths.map((w) => '-'.repeat(w)).join('  '));
let last = '';
for (const row of table.slice(1)) {
  console.log(line([row[0] === last ? '' : row[0], ...row.slice(1)]));
  last = row[0];
}
console.log(`\n${runs.length} benches, ${failed} failed; ${missed} figures miss their target.`);
