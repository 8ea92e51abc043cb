// The meeting view's Transcript tab in Chromium, over the three-hour meeting
// (20,000 lines, about 2 MB) and a 2,000-line one, in the same run.
//
//   npx vite-node bench/meetings/transcript.bench.ts
//
// - Insight hits with all five chips on, against the floor of one
//   lower-cased scan of all lines; the plain definition (every line against
//   every probe) is printed too, and the making of each chip's probes, which
//   happens once per transcript. Targets: at most 100 ms and 5 × the floor.
// - A search keystroke, filter and drawing, against the filter alone over the
//   precomputed lower-case texts. Target: at most 50 ms.
// - The Transcript tab's first paint. Targets: at most 200 ms, and at most
//   3 × the 2,000-line figure.
// - A chip toggle and a jump from the outline. Targets: at most 100 ms each.
//
// Times run from the user's act until renders, style and layout are done;
// the time to the next frame is printed beside it. Medians of 9 rounds after
// 2 not counted. Missed targets are printed, not fatal.
import { mkdirSync, writeFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { repo, startBenchRig } from '../chromium-rig';

const here = fileURLToPath(new URL('.', import.meta.url));
const ROUNDS = 9;
const WARM = 2;
const median = (xs: number[]) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const verdict = (ok: boolean) => (ok ? 'met' : 'NOT met');
type Pair = [number, number];
type Size = 'big' | 'small';

const rig = await startBenchRig(here);
const results: Record<string, unknown> = {};
const lines: string[] = [];
const say = (line: string) => {
  console.log(line);
  lines.push(line);
};
try {
  const page = await rig.newPage({ viewport: { width: 1360, height: 900 } });
  await page.goto(`${rig.origin}/transcript-bench.html`);
  await page.waitForFunction(() => (window as unknown as { benchReady?: boolean }).benchReady === true, null, { timeout: 120_000 });
  const call = <T>(name: string, ...args: unknown[]) =>
    page.evaluate(([n, a]) => (window as unknown as Record<string, (...x: unknown[]) => unknown>)[n as string](...(a as unknown[])), [name, args] as const) as Promise<T>;

  // Insight hits.
  for (const size of ['big', 'small'] as Size[]) {
    const ours: number[] = [];
    const floor: number[] = [];
    const build: number[] = [];
    for (let r = -WARM; r < ROUNDS; r++) {
      const h = await call<Record<string, number>>('hits', size, false);
      if (r >= 0) {
        ours.push(h.ours);
        floor.push(h.floor);
        build.push(h.build);
      }
    }
    const naive = await call<Record<string, number>>('hits', size, true);
    const o = median(ours);
    const f = median(floor);
    const b = median(build);
    results[`hits/${size}`] = { ms: o, floorMs: f, probeBuildMs: b, naiveMs: naive.naive, hits: naive.hits, rounds: ours };
    say(
      `insight hits, all five chips, ${size === 'big' ? '20,000' : '2,000'} lines: ${o.toFixed(1)} ms (${naive.hits} hits); floor ${f.toFixed(1)} ms; ` +
        `×${(o / f).toFixed(2)}; the chips' probes, made once per transcript, ${b.toFixed(1)} ms; plain definition ${naive.naive.toFixed(0)} ms` +
        (size === 'big' ? ` (target ≤ 100 ms: ${verdict(o <= 100)}; ≤ ×5: ${verdict(o <= 5 * f)})` : ''),
    );
  }

  // First paint, then with the tab shown: keystrokes, chips and jumps.
  const paint: Record<Size, Pair[]> = { big: [], small: [] };
  const keys: Record<Size, Pair[]> = { big: [], small: [] };
  const chips: Record<Size, Pair[]> = { big: [], small: [] };
  const jumps: Record<Size, Pair[]> = { big: [], small: [] };
  const filter: Record<Size, number[]> = { big: [], small: [] };
  for (let r = -WARM; r < ROUNDS; r++) {
    for (const size of ['big', 'small'] as Size[]) {
      const p = await call<Pair>('firstPaint', size);
      await call('showRailOutline');
      const k = await call<Pair>('keystroke', size);
      const f = await call<number>('filterFloor', size, 'deck');
      const c = await call<Pair>('chip', size);
      const j = await call<Pair>('jump', size);
      if (r < 0) continue;
      paint[size].push(p);
      keys[size].push(k);
      chips[size].push(c);
      jumps[size].push(j);
      filter[size].push(f);
    }
  }
  const m = (xs: Pair[], i = 0) => median(xs.map((x) => x[i]));
  const row = (name: string, xs: Record<Size, Pair[]>, extra: (big: number, small: number) => string) => {
    const big = m(xs.big);
    const small = m(xs.small);
    results[name] = { bigMs: big, smallMs: small, bigFrameMs: m(xs.big, 1), smallFrameMs: m(xs.small, 1), big: xs.big, small: xs.small };
    say(`${name}: 20,000 lines ${big.toFixed(1)} ms (next frame ${m(xs.big, 1).toFixed(1)} ms); 2,000 lines ${small.toFixed(1)} ms (${m(xs.small, 1).toFixed(1)} ms)${extra(big, small)}`);
  };
  row('transcript tab, first paint', paint, (b, s) => ` (target ≤ 200 ms: ${verdict(b <= 200)}; ≤ 3 × 2,000 lines: ×${(b / s).toFixed(2)} ${verdict(b <= 3 * s)})`);
  row('search keystroke', keys, (b) => `; floor (filter alone) ${median(filter.big).toFixed(1)} ms (target ≤ 50 ms: ${verdict(b <= 50)})`);
  results['search filter floor'] = { bigMs: median(filter.big), smallMs: median(filter.small) };
  row('chip toggle', chips, (b) => ` (target ≤ 100 ms: ${verdict(b <= 100)})`);
  row('jump', jumps, (b) => ` (target ≤ 100 ms: ${verdict(b <= 100)})`);
  await page.close();
} finally {
  await rig.close();
}
mkdirSync(`${repo}/bench/results`, { recursive: true });
writeFileSync(`${repo}/bench/results/meetings-transcript.json`, JSON.stringify({ lines, results }, null, 2));
