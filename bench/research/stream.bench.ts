// A streamed research answer in the Research session view, in Chromium
// against the local service, its chunk switch sending the scripted stream a
// few dozen bytes at a time, 1 ms apart.
//
//   npx vite-node bench/research/stream.bench.ts
//
// The answer: 30 KB in 3,000 deltas over about 3 s (headings, lists, a table,
// 300 "[n]" markers and one labelled code block), then 60 KB in 6,000 deltas.
// Measured, each beside its floor in the same run:
// - the longest frame while streaming (rAF, wall time) and the longest
//   main-thread task (thread time), beside the same stream read by an
//   append-only handler;
// - the lag from the last delta's arrival to the final DOM, beside one
//   `renderCitedMarkdown` of the whole answer, in wall time and in the main
//   thread's time (which leaves out the waits for a CPU a shared machine adds);
// - main-thread time per delta (thread time over the run), beside the
//   append-only handler's (the stream read and its text joined, nothing drawn).
// Targets: no frame over 50 ms; the lag at most 2× one render of the whole
// answer; the 60 KB lag at most 2.2× the 30 KB lag. Each run also checks that
// the final DOM equals a one-shot render with its 300 (600) citation buttons.
import { mkdirSync, writeFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { startFakeService } from '../../tests/e2e/harness';
import { busyBetweenMarks, repo, startBenchRig } from '../chromium-rig';
import { median, reportFigures, type Figure } from '../figures';
import { researchAnswer, researchStream } from './stream-fixture';

const here = fileURLToPath(new URL('.', import.meta.url));
const TOKEN = 'plx_local_sample_token_mira';
const ROUNDS = 3;
const SIZES = [
  { kb: 30, deltas: 3_000 },
  { kb: 60, deltas: 6_000 },
] as const;

interface Run {
  longest: number;
  over50: number;
  frames: number;
  lagMs: number;
  streamMs: number;
  busyMs: number;
  longestTaskMs: number;
  lagBusyMs: number;
}
interface SurfaceRun extends Run {
  draws: number;
  cites: number;
  matchesOneShot: boolean;
  sourcePanel: boolean;
}

const svc = await startFakeService({ quiet: true });
const rig = await startBenchRig(here);
const runs: Record<number, { surface: SurfaceRun[]; appendOnly: Run[]; renderOnce: number[]; renderOnceBusy: number[] }> = {};
try {
  const page = await rig.newPage({ viewport: { width: 1360, height: 900 }, allow: (url) => url.origin === svc.url });
  await page.addInitScript(
    ([base, token]) => {
      localStorage.setItem('lyrvan.api.base', base);
      localStorage.setItem('lyrvan.tok.access', token);
      localStorage.setItem('lyrvan.tok.expires_at', String(Date.now() + 864e5));
      localStorage.setItem('lyrvan.active.org', 'org_northwind');
    },
    [svc.url, TOKEN] as const,
  );
  await page.goto(`${rig.origin}/stream-bench.html`);
  await page.waitForFunction(() => (window as unknown as { benchReady?: boolean }).benchReady === true, null, { timeout: 60_000 });
  type W = Record<'surfaceRun' | 'appendOnlyRun' | 'renderOnce', (a: unknown) => Promise<Record<string, number | boolean>>>;
  const call = <T>(name: keyof W, arg: unknown) => page.evaluate(([n, a]) => (window as unknown as W)[n as keyof W](a), [name, arg] as const) as Promise<T>;

  /** One run with the stream scripted and chunked, traced for its main-thread time. */
  async function traced<T extends object>(name: 'surfaceRun' | 'appendOnlyRun', kb: number, deltas: number): Promise<T & { busyMs: number; longestTaskMs: number; lagBusyMs: number }> {
    const text = researchAnswer(kb);
    const { events, lastDeltaEnds, deltaBytes } = researchStream(text, deltas);
    (svc as unknown as { chat: { scripts: unknown[] } }).chat.scripts.push(events);
    svc.switches.streamChunk = { size: Math.ceil(deltaBytes / deltas), delayMs: 1 };
    try {
      const { result, busy, longest } = await busyBetweenMarks(page, ['stream', 'lag'], () => call<T>(name, { text, lastDeltaEnds, chars: text.length }));
      return { ...result, busyMs: busy.stream[0], longestTaskMs: longest.stream[0], lagBusyMs: busy.lag.reduce((a, b) => a + b, 0) };
    } finally {
      svc.switches.streamChunk = null;
    }
  }

  // Warm-up, so the JIT has seen the code on both sides.
  await traced('surfaceRun', 3, 300);
  await traced('appendOnlyRun', 3, 300);

  for (const { kb } of SIZES) runs[kb] = { surface: [], appendOnly: [], renderOnce: [], renderOnceBusy: [] };
  for (let r = 0; r < ROUNDS; r++) {
    for (const { kb, deltas } of SIZES) {
      const s = await traced<SurfaceRun>('surfaceRun', kb, deltas);
      const a = await traced<Run>('appendOnlyRun', kb, deltas);
      const { result: once, busy: onceBusy } = await busyBetweenMarks(page, ['once'], () => call<{ ms: number }>('renderOnce', { text: researchAnswer(kb), times: 7 }));
      if (!s.matchesOneShot || s.cites !== kb * 10) throw new Error(`the ${kb} KB answer's final DOM is not a one-shot render (${s.cites} citation buttons)`);
      runs[kb].surface.push(s);
      runs[kb].appendOnly.push(a);
      runs[kb].renderOnce.push(once.ms);
      runs[kb].renderOnceBusy.push(median(onceBusy.once));
      console.log(
        `round ${r + 1}, ${kb} KB in ${deltas} deltas over ${(s.streamMs / 1000).toFixed(2)} s: longest frame ${s.longest.toFixed(1)} ms ` +
          `(${s.over50} of ${s.frames} over 50 ms; append-only ${a.longest.toFixed(1)} ms), longest task ${s.longestTaskMs.toFixed(1)} ms ` +
          `(append-only ${a.longestTaskMs.toFixed(1)} ms); lag ${s.lagMs.toFixed(1)} ms wall, ${s.lagBusyMs.toFixed(1)} ms thread; one render ${once.ms.toFixed(1)} ms wall, ` +
          `${median(onceBusy.once).toFixed(1)} ms thread; ` +
          `main thread ${s.busyMs.toFixed(0)} ms (append-only ${a.busyMs.toFixed(0)} ms); ${s.draws} draws; source panel beside: ${s.sourcePanel}`,
      );
    }
  }
} finally {
  await rig.close();
  await svc.close();
}

const worst = (xs: number[]) => Math.max(...xs);
const perDelta = (ms: number[], deltas: number) => (median(ms) * 1000) / deltas;
const figures: Figure[] = [];
for (const { kb, deltas } of SIZES) {
  const { surface, appendOnly } = runs[kb];
  figures.push(
    {
      what: `${kb} KB in ${deltas} deltas: longest frame while streaming (rAF, worst of ${ROUNDS})`,
      value: worst(surface.map((s) => s.longest)), floor: worst(appendOnly.map((a) => a.longest)), unit: 'ms', atMost: 50,
      floorIs: 'append-only handler, same stream',
    },
    {
      what: `${kb} KB: longest main-thread task while streaming (thread time, worst of ${ROUNDS})`,
      value: worst(surface.map((s) => s.longestTaskMs)), floor: worst(appendOnly.map((a) => a.longestTaskMs)), unit: 'ms', atMost: 50,
      floorIs: 'append-only handler, same stream',
    },
    {
      what: `${kb} KB: main-thread time per delta (median)`,
      value: perDelta(surface.map((s) => s.busyMs), deltas), floor: perDelta(appendOnly.map((a) => a.busyMs), deltas), unit: 'µs',
      floorIs: 'append-only handler',
    },
  );
}
const lag = (kb: number) => median(runs[kb].surface.map((s) => s.lagMs));
const once = (kb: number) => median(runs[kb].renderOnce);
const lagBusy = (kb: number) => median(runs[kb].surface.map((s) => s.lagBusyMs));
const onceBusy = (kb: number) => median(runs[kb].renderOnceBusy);
const ONE = 'one renderCitedMarkdown of the whole answer';
figures.push(
  { what: '30 KB: lag from the last delta to the final DOM (wall, median)', value: lag(30), floor: once(30), unit: 'ms', maxRatio: 2, floorIs: ONE },
  { what: '30 KB: the same lag in main-thread time (median)', value: lagBusy(30), floor: onceBusy(30), unit: 'ms', maxRatio: 2, floorIs: ONE + ', thread time' },
  { what: '60 KB: lag from the last delta to the final DOM (wall, median)', value: lag(60), floor: once(60), unit: 'ms', maxRatio: 2, floorIs: ONE },
  { what: '60 KB: the same lag in main-thread time (median)', value: lagBusy(60), floor: onceBusy(60), unit: 'ms', maxRatio: 2, floorIs: ONE + ', thread time' },
  { what: '60 KB lag against the 30 KB lag (wall)', value: lag(60), floor: lag(30), unit: 'ms', maxRatio: 2.2, floorIs: 'the 30 KB lag' },
  { what: '60 KB lag against the 30 KB lag (main-thread time)', value: lagBusy(60), floor: lagBusy(30), unit: 'ms', maxRatio: 2.2, floorIs: 'the 30 KB lag' },
);
reportFigures('research-stream', figures);
mkdirSync(`${repo}/bench/results`, { recursive: true });
writeFileSync(`${repo}/bench/results/research-stream.json`, JSON.stringify({ rounds: ROUNDS, runs }, null, 2) + '\n');
