// The Reports surface in Chromium against the local service on loopback.
//
// 1. A report of 3,000 deltas (about 24 KB of markdown) streamed into the
//    mounted surface: its longest frame and the main thread's time over the
//    stream, next to the floor measured in the same run: the same stream read
//    with one render at the end. Targets: no frame over 50 ms; the total at
//    most 2× the floor. Frame gaps on a busy machine also hold the time the
//    tab waited for a CPU, so the longest main-thread task and the main
//    thread's time are read from a trace in thread time; the gaps are shown
//    too. The surface's final HTML must be one render of the whole text.
// 2. The buckets of 50,000 sessions in each window, next to a bare loop of
//    Date.parse over the same times: under 50 ms and at most 1.5× that floor;
//    and 100,000 sessions, whose cost per session stays within 1.3× of the
//    50,000 one (linear growth).
//
//   npx vite-node bench/memory/reports.bench.ts
import { fileURLToPath } from 'node:url';
import type { Page } from 'playwright-core';
import { startFakeService } from '../../tests/fake-service/server.mjs';
import { busyBetweenMarks, startBenchRig } from '../chromium-rig';
import { median, reportFigures, type Figure } from '../figures';

const here = fileURLToPath(new URL('.', import.meta.url));
const TOKEN = 'plx_local_sample_token_mira';
const DELTAS = 3_000;
const ROUNDS = 5;

/** About 24 KB of report markdown in 3,000 pieces: headings, bullets with bold names, paragraphs. */
function reportDeltas(): { delta: string }[] {
  const words = 'launch checklist moved into vault; interviews with larger teams started, contractor payments blocked, reviewers signed the budget'.split(' ');
  const out: { delta: string }[] = [{ delta: '# Weekly rollup\n\n' }];
  for (let i = 1; out.length < DELTAS; i++) {
    if (i % 120 === 0) out.push({ delta: `\n\n## Section ${i / 120}\n\n` });
    else if (i % 12 === 0) out.push({ delta: '\n- **Atlas** ' });
    else out.push({ delta: words[i % words.length] + ' ' });
  }
  return out;
}

type Run = { value: { chars?: number; error?: string; matchesOneRender?: boolean }; longestFrameMs: number; frames: number };

const svc = await startFakeService();
const rig = await startBenchRig(here);
const figures: Figure[] = [];
try {
  const serviceOrigin = new URL(svc.url).origin;
  const page = await rig.newPage({ viewport: { width: 1360, height: 900 }, allow: (u) => u.origin === serviceOrigin });
  await page.goto(`${rig.origin}/reports-bench.html`);
  await page.waitForFunction(() => (window as unknown as { benchReady?: boolean }).benchReady === true, null, { timeout: 60_000 });
  await page.evaluate(([base, token]) => (window as unknown as { benchSetUp: (b: string, t: string) => Promise<void> }).benchSetUp(base, token), [svc.url, TOKEN] as const);
  // The stream arrives in pieces a little apart, as a model writes.
  svc.switches.streamChunk = { size: 512, delayMs: 2 };
  const deltas = reportDeltas();
  const kb = deltas.reduce((n, d) => n + d.delta.length, 0) / 1000;
  type W = Record<string, () => Promise<Run>>;
  const surface: Run[] = [];
  const floor: Run[] = [];
  const { busy, longest } = await busyBetweenMarks(page, ['report', 'floor'], async () => {
    for (let r = 0; r < ROUNDS + 1; r++) {
      svc.chat.scripts.push(deltas, deltas);
      surface.push(await page.evaluate(() => (window as unknown as W).benchSurface()));
      floor.push(await page.evaluate(() => (window as unknown as W).benchFloor()));
    }
  });
  for (const s of surface) {
    const v = s.value;
    if (v.error || (v.chars ?? 0) < kb * 900) throw new Error(`the surface read ${v.chars} characters (${v.error})`);
    if (!v.matchesOneRender) throw new Error('the final report is not one render of the whole text');
  }
  // The first round is the warm-up.
  const runs = <T>(xs: T[]) => xs.slice(1);
  console.log(`report: ${deltas.length} deltas, ${kb.toFixed(1)} KB; frames per run ${runs(surface).map((s) => s.frames).join(', ')}`);
  figures.push(
    {
      what: `longest main-thread task while streaming ${DELTAS} deltas (${kb.toFixed(0)} KB), thread time`,
      value: Math.max(...runs(longest.report)),
      floor: Math.max(...runs(longest.floor)),
      floorIs: 'the floor run\'s own longest task',
      unit: 'ms',
      atMost: 50,
    },
    {
      what: 'longest frame gap (wall clock, waits for a CPU included)',
      value: Math.max(...runs(surface).map((s) => s.longestFrameMs)),
      floor: Math.max(...runs(floor).map((s) => s.longestFrameMs)),
      floorIs: 'the floor run\'s own longest frame',
      unit: 'ms',
      atMost: 50,
    },
    {
      what: `main-thread time of the streamed report, thread time (median of ${ROUNDS})`,
      value: median(runs(busy.report)),
      floor: median(runs(busy.floor)),
      floorIs: 'the same stream read, one render at the end',
      unit: 'ms',
      maxRatio: 2,
    },
  );

  type B = (n: number, rounds: number) => Record<string, number[]>;
  for (const n of [50_000, 100_000]) {
    const b = await page.evaluate(([count]) => ((window as unknown as { benchBuckets: B }).benchBuckets)(count, 15), [n] as const);
    const fl = median(b.floor);
    for (const w of ['week', 'month', 'year']) {
      const v = median(b[w]);
      if (n === 50_000) {
        figures.push({ what: `buckets of 50,000 sessions, ${w} window`, value: v, floor: fl, floorIs: 'a bare Date.parse loop over the same times', unit: 'ms', maxRatio: 1.5, atMost: 50 });
      } else {
        const at50 = figures.find((f) => f.what === `buckets of 50,000 sessions, ${w} window`)!.value;
        figures.push({ what: `per-session cost at 100,000 sessions, ${w} window`, value: v / n * 1e6, floor: at50 / 50_000 * 1e6, floorIs: 'the same at 50,000', unit: 'ns', maxRatio: 1.3 });
      }
    }
  }
} finally {
  await rig.close();
  await svc.close();
}
reportFigures('memory-reports', figures);
