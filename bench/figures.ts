// What every bench reports: its figures, each beside the floor measured in the
// same run, with the target it is held to. Each bench writes its own list to
// bench/results/figures/<bench>.json and prints it; scripts/bench-all.sh
// gathers every list into one table at the end (bench/summary.mjs).
import { mkdirSync, writeFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';

const repo = fileURLToPath(new URL('..', import.meta.url));

export interface Figure {
  /** What was measured, in a few words. */
  what: string;
  value: number;
  /** The floor in the same unit, from the same run; absent where the target is absolute only. */
  floor?: number;
  /** "ms", "MB", "KB", "MB/s", "×" ... */
  unit: string;
  /** The target: value / floor at most this. */
  maxRatio?: number;
  /** The target: value / floor at least this (throughputs). */
  minRatio?: number;
  /** The target: value at most this, in the figure's unit. */
  atMost?: number;
  /** What the floor is, when the figure's own words do not say. */
  floorIs?: string;
}

export interface FigureRow extends Figure {
  ratio: number | null;
  target: string;
  met: boolean | null;
}

const finite = (n: unknown): n is number => typeof n === 'number' && Number.isFinite(n);

export function figureRow(f: Figure): FigureRow {
  const ratio = finite(f.value) && finite(f.floor) && f.floor !== 0 ? f.value / f.floor : null;
  const targets: string[] = [];
  const checks: boolean[] = [];
  if (f.maxRatio !== undefined) {
    targets.push(`≤ ${f.maxRatio}×`);
    checks.push(ratio !== null && ratio <= f.maxRatio);
  }
  if (f.minRatio !== undefined) {
    targets.push(`≥ ${f.minRatio}×`);
    checks.push(ratio !== null && ratio >= f.minRatio);
  }
  if (f.atMost !== undefined) {
    targets.push(`≤ ${f.atMost} ${f.unit}`);
    checks.push(finite(f.value) && f.value <= f.atMost);
  }
  return { ...f, ratio, target: targets.join(', '), met: checks.length ? checks.every(Boolean) : null };
}

const num = (n: number | undefined, unit = '') => (finite(n) ? `${Math.abs(n) >= 100 ? n.toFixed(0) : n.toFixed(2)}${unit ? ' ' + unit : ''}` : '—');

const reported: FigureRow[] = [];

/**
 * Prints the bench's figures and writes them for the summary at the end of a
 * full run (under the id scripts/bench-all.sh gives the bench, else `bench`).
 * A bench that reports in parts writes all of its parts.
 */
export function reportFigures(bench: string, figures: Figure[]): FigureRow[] {
  const rows = figures.map(figureRow);
  reported.push(...rows);
  console.log(`\n${bench}: figure / floor (same run)`);
  for (const r of rows) {
    const verdict = r.met === null ? '' : r.met ? 'met' : 'NOT met';
    console.log(
      `  ${r.what}: ${num(r.value, r.unit)}, floor ${num(r.floor, r.unit)}${r.floorIs ? ` (${r.floorIs})` : ''}, ` +
        `ratio ${r.ratio === null ? '—' : r.ratio.toFixed(2) + '×'}${r.target ? `; target ${r.target}: ${verdict}` : ''}`,
    );
  }
  mkdirSync(`${repo}/bench/results/figures`, { recursive: true });
  const id = process.env.LYRVAN_BENCH_ID || bench;
  writeFileSync(`${repo}/bench/results/figures/${id}.json`, JSON.stringify(reported, null, 2) + '\n');
  return rows;
}

/** The q-quantile (0..1) of a list: the smallest value with at least q of the list at or below it. */
export function quantile(xs: readonly number[], q: number): number {
  if (!xs.length) return NaN;
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.min(s.length - 1, Math.max(0, Math.ceil(s.length * q) - 1))];
}

export const median = (xs: readonly number[]): number => {
  if (!xs.length) return NaN;
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
