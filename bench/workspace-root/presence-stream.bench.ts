// The presence panel's render cost per streamed delta: one reply of 5,000
// text deltas into the panel (orb animating, reply window redrawn), in
// Chromium at 1360×900. Reports the total time, the time per delta next to
// the floor (the same stream read without the panel), and the longest frame.
// Target: no frame over 50 ms while streaming.
//
//   npx vite-node bench/workspace-root/presence-stream.bench.ts
import { mkdirSync, writeFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { repo, startBenchRig } from '../chromium-rig';

const here = fileURLToPath(new URL('.', import.meta.url));
const DELTAS = 5_000;
const ROUNDS = 5;
const TARGET_FRAME_MS = 50;

const rig = await startBenchRig(here);

type Result = Record<string, number | string>;
const results: Result[] = [];
try {
  const page = await rig.newPage({ viewport: { width: 1360, height: 900 } });
  await page.goto(`${rig.origin}/presence-bench.html`);
  await page.waitForFunction(() => (window as unknown as { benchReady?: boolean }).benchReady === true, null, { timeout: 60_000 });
  // A warm-up reply so the JIT has seen the code, then the measured ones.
  await page.evaluate((n) => (window as unknown as { runBench: (n: number) => Promise<Result> }).runBench(n), 500);
  for (let i = 0; i < ROUNDS; i++) {
    results.push(await page.evaluate((n) => (window as unknown as { runBench: (n: number) => Promise<Result> }).runBench(n), DELTAS));
  }
} finally {
  await rig.close();
}

const num = (r: Result, k: string) => Number(r[k]);
const median = (xs: number[]) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const worstFrame = Math.max(...results.map((r) => num(r, 'longestFrameMs')));
for (const r of results) {
  console.log(
    `${r.deltas} deltas: total ${num(r, 'totalMs').toFixed(0)} ms, ${(num(r, 'perDeltaMs') * 1000).toFixed(1)} µs/delta ` +
      `(floor ${(num(r, 'floorPerDeltaMs') * 1000).toFixed(1)} µs/delta), longest frame ${num(r, 'longestFrameMs').toFixed(1)} ms, ` +
      `${r.framesOver50} frames over 50 ms, ${r.frames} frames, longest task ${num(r, 'longestTaskMs').toFixed(0)} ms, final state ${r.state}`,
  );
}
console.log(`median total ${median(results.map((r) => num(r, 'totalMs'))).toFixed(0)} ms; worst frame ${worstFrame.toFixed(1)} ms`);
console.log(`target: no frame over ${TARGET_FRAME_MS} ms while streaming: ${worstFrame <= TARGET_FRAME_MS ? 'met' : 'NOT met'}`);
mkdirSync(`${repo}/bench/results`, { recursive: true });
writeFileSync(`${repo}/bench/results/presence-stream.json`, JSON.stringify({ deltas: DELTAS, targetFrameMs: TARGET_FRAME_MS, results }, null, 2));
