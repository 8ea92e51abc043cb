// Ask's render cost per streamed delta: an answer of 1,000 deltas (about
// 20 KB, six code blocks, three without a language) arriving 5 ms apart into
// the mounted transcript, in Chromium at 1360×900. Reports the main-thread
// time (the tab's task time over the run), the number of renders and the
// longest frame, next to the floors measured in the same run: the same stream
// read and appended without rendering, and one render of the final text.
// Then the same at 10× (10,000 deltas, about 200 KB).
// Targets at both sizes: the longest frame at most 1.5× the bare stream's,
// the main thread at most 2× the bare stream's; no frame over 50 ms. Frame gaps on a busy machine
// also hold the time the tab waited for a CPU, so the main thread's longest
// task is also read from a trace in CPU time, and the floor's own longest
// frame is shown beside the Ask surface's.
//
//   npx vite-node bench/ask/answer-stream.bench.ts
import { mkdirSync, writeFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import type { Page } from 'playwright-core';
import { repo, startBenchRig } from '../chromium-rig';
import { reportFigures, type Figure } from '../figures';

const here = fileURLToPath(new URL('.', import.meta.url));
const TARGET_FRAME_MS = 50;
const SIZES = [
  { deltas: 1_000, kb: 20, rounds: 3 },
  { deltas: 10_000, kb: 200, rounds: 1 },
];

type Result = Record<string, number | boolean>;

/** The tab's main-thread busy time while `run` goes, from the DevTools metrics. */
async function busy(page: Page, run: () => Promise<Result>): Promise<Result & { mainThreadMs: number }> {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Performance.enable');
  const task = async () => {
    const { metrics } = await cdp.send('Performance.getMetrics');
    return metrics.find((m) => m.name === 'TaskDuration')!.value * 1000;
  };
  const before = await task();
  const result = await run();
  const mainThreadMs = (await task()) - before;
  await cdp.detach();
  return { ...result, mainThreadMs };
}

interface TaskStats {
  /** Longest main-thread task while streaming, in CPU time of the thread (descheduling on a busy machine left out). */
  longestTaskCpuMs: number;
  tasksOver50: number;
  /** The task after the last event: the one whole render of the final text. */
  endTaskCpuMs: number;
}

const TASK_EVENTS = new Set(['ThreadControllerImpl::RunTask', 'RunTask']);

/** Runs `run` under a trace and reads the renderer main thread's tasks from it. */
async function traced<T>(page: Page, run: () => Promise<T>): Promise<{ result: T; tasks: TaskStats }> {
  const cdp = await page.context().newCDPSession(page);
  const events: Array<{ name: string; ph: string; ts: number; dur?: number; tdur?: number; pid: number; tid: number; args?: { name?: string } }> = [];
  cdp.on('Tracing.dataCollected', (e) => events.push(...(e.value as unknown as typeof events)));
  const complete = new Promise((r) => cdp.once('Tracing.tracingComplete', r));
  await cdp.send('Tracing.start', { categories: 'toplevel,blink.user_timing,devtools.timeline', transferMode: 'ReportEvents' });
  const result = await run();
  await cdp.send('Tracing.end');
  await complete;
  await cdp.detach();
  const main = events.find((e) => e.name === 'thread_name' && e.args?.name === 'CrRendererMain')!;
  const mark = events.find((e) => e.name === 'ask-bench-last-event');
  const end = mark ? mark.ts : Infinity;
  const tasks = events.filter((e) => TASK_EVENTS.has(e.name) && e.ph === 'X' && e.pid === main.pid && e.tid === main.tid);
  const cpu = (e: (typeof tasks)[number]) => (e.tdur ?? e.dur ?? 0) / 1000;
  const streaming = tasks.filter((e) => e.ts < end).map(cpu);
  const after = tasks.filter((e) => e.ts >= end).map(cpu);
  return {
    result,
    tasks: { longestTaskCpuMs: Math.max(...streaming), tasksOver50: streaming.filter((t) => t > 50).length, endTaskCpuMs: Math.max(0, ...after) },
  };
}

const rig = await startBenchRig(here);
const rows: Array<{ deltas: number; kb: number; floor: Result; surface: Result & { mainThreadMs: number }; tasks: TaskStats }> = [];
try {
  const page = await rig.newPage({ viewport: { width: 1360, height: 900 } });
  await page.goto(`${rig.origin}/answer-bench.html`);
  await page.waitForFunction(() => (window as unknown as { benchReady?: boolean }).benchReady === true, null, { timeout: 60_000 });
  type W = { benchFloor: (kb: number, n: number) => Promise<Result>; benchSurface: (kb: number, n: number) => Promise<Result> };
  // Warm-up so the JIT has seen the code.
  await page.evaluate(() => (window as unknown as W).benchSurface(4, 200));
  for (const { deltas, kb, rounds } of SIZES) {
    for (let i = 0; i < rounds; i++) {
      const floor = await busy(page, () => page.evaluate(([k, n]) => (window as unknown as W).benchFloor(k, n), [kb, deltas] as const));
      const { result: surface, tasks } = await traced(page, () =>
        busy(page, () => page.evaluate(([k, n]) => (window as unknown as W).benchSurface(k, n), [kb, deltas] as const)),
      );
      rows.push({ deltas, kb, floor, surface, tasks });
      console.log(
        `${deltas} deltas (${kb} KB): main thread ${surface.mainThreadMs.toFixed(0)} ms (floor ${floor.mainThreadMs.toFixed(0)} ms read and appended, ` +
          `${(floor.renderOnceMs as number).toFixed(1)} ms one render of the final text); ${surface.renders} renders in ${surface.frames} frames; ` +
          `longest streaming frame ${(surface.longestFrameMs as number).toFixed(1)} ms, ${surface.framesOver50} over 50 ms, ` +
          `end frame (the whole render) ${(surface.endFrameMs as number).toFixed(1)} ms; floor's longest frame ${(floor.longestFrameMs as number).toFixed(1)} ms ` +
          `(${floor.framesOver50} over 50 ms); longest task while streaming ${tasks.longestTaskCpuMs.toFixed(1)} ms CPU (${tasks.tasksOver50} over 50 ms), ` +
          `the final whole render ${tasks.endTaskCpuMs.toFixed(1)} ms CPU; wall ${(surface.wallMs as number).toFixed(0)} ms ` +
          `(floor ${(floor.wallMs as number).toFixed(0)} ms); final HTML = one render: ${surface.matchesOneRender}; complete: ${surface.complete}`,
      );
    }
  }
} finally {
  await rig.close();
}

const figures: Figure[] = [];
const median = (xs: number[]) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
for (const size of SIZES) {
  const of = rows.filter((r) => r.deltas === size.deltas);
  figures.push(
    {
      what: `Ask ${size.kb} KB streamed: longest frame (median of rounds)`, unit: 'ms', maxRatio: 1.5,
      value: median(of.map((r) => r.surface.longestFrameMs as number)),
      floor: median(of.map((r) => r.floor.longestFrameMs as number)), floorIs: 'the same stream appended, not rendered',
    },
    {
      what: `Ask ${size.kb} KB streamed: main thread`, unit: 'ms', maxRatio: 2,
      value: median(of.map((r) => r.surface.mainThreadMs)),
      floor: median(of.map((r) => r.floor.mainThreadMs as number)), floorIs: 'the same stream appended, not rendered',
    },
  );
  const worstFrame = Math.max(...of.map((r) => r.surface.longestFrameMs as number));
  const worstFloorFrame = Math.max(...of.map((r) => r.floor.longestFrameMs as number));
  const worstTask = Math.max(...of.map((r) => r.tasks.longestTaskCpuMs));
  console.log(
    `${size.deltas} deltas: longest streaming task ${worstTask.toFixed(1)} ms CPU — target ≤ ${TARGET_FRAME_MS} ms: ${worstTask <= TARGET_FRAME_MS ? 'met' : 'NOT met'}; ` +
      `longest streaming frame ${worstFrame.toFixed(1)} ms wall (the floor's own longest frame ${worstFloorFrame.toFixed(1)} ms)`,
  );
}
mkdirSync(`${repo}/bench/results`, { recursive: true });
writeFileSync(`${repo}/bench/results/ask-answer-stream.json`, JSON.stringify({ targetFrameMs: TARGET_FRAME_MS, rows }, null, 2));
reportFigures('ask-answer-stream', figures);
