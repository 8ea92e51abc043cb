// The wizard assistant's cost per streamed delta, in Chromium against the
// local service: an answer of 4,000 deltas (about 40 KB) streamed into one
// mounted panel, and of 8,000 (about 80 KB). The service writes the stream in
// 1 KB pieces 1 ms apart, so it arrives over many reads as a real answer does.
// Reports the main thread's busy time (thread time, from a trace), the cost
// per delta and the longest task and rAF frame, next to the floor measured in
// the same run: the same stream read by streamChat with empty handlers.
// Targets: no task over 50 ms; at most 3× the floor per delta; 8,000 deltas at
// most 2.3× the time of 4,000 (a copy of the whole text per delta would grow
// quadratically).
//
//   npx vite-node bench/documents/assistant-stream.bench.ts
import { mkdirSync, writeFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import type { Page } from 'playwright-core';
import { busyBetweenMarks, repo, startBenchRig } from '../chromium-rig';
import { reportFigures, type Figure } from '../figures';
import { startFakeService } from '../../tests/fake-service/server.mjs';

const here = fileURLToPath(new URL('.', import.meta.url));
const ROUNDS = Number(process.env.LYRVAN_BENCH_RUNS) || 5;
const SIZES = [4_000, 8_000];
const TOKEN = 'plx_local_sample_token_mira';
const TARGET_FRAME_MS = 50;
const TARGET_PER_DELTA = 3;
const TARGET_GROWTH = 2.3;

/** About ten characters a delta, a line break every twelfth. */
const piece = (i: number) => (i % 12 === 11 ? `item ${String(i % 10_000).padStart(4, '0')}\n` : `w${String(i % 1000).padStart(3, '0')} text `);

const svc = await startFakeService();
svc.switches.streamChunk = { size: 1024, delayMs: 1 };
const script = (deltas: number) => svc.chat.scripts.push([...Array.from({ length: deltas }, (_, i) => ({ delta: piece(i) })), { done: true }] as never);

const rig = await startBenchRig(here);
const serviceOrigin = new URL(svc.url).origin;
type Run = { wallMs: number; longestFrameMs: number; chars: number; renders?: number; frames?: number; text?: number };
const call = (page: Page, name: string, ...args: unknown[]) =>
  page.evaluate(
    ([n, a]) => (window as unknown as { benches: Record<string, (...x: unknown[]) => Promise<unknown>> }).benches[n as string](...(a as unknown[])),
    [name, args] as const,
  ) as Promise<Run>;

const median = (xs: number[]) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

type Row = { deltas: number; panel: Run; floor: Run; panelBusy: number; floorBusy: number; panelLongestTask: number; floorLongestTask: number };
const rows: Row[] = [];
try {
  const page = await rig.newPage({ viewport: { width: 1360, height: 900 }, allow: (u) => u.origin === serviceOrigin });
  page.on('pageerror', (e) => console.error('page error:', e.message));
  await page.goto(`${rig.origin}/assistant-bench.html`);
  await page.waitForFunction(() => (window as unknown as { benchReady?: boolean }).benchReady === true, null, { timeout: 60_000 });
  await call(page, 'setup', { base: svc.url, org: 'org_northwind', token: TOKEN });
  // Warm-up so the JIT has seen the code.
  script(400);
  await call(page, 'panel');
  script(400);
  await call(page, 'floor');
  for (const deltas of SIZES) {
    for (let round = 0; round < ROUNDS; round++) {
      console.error(`  … ${deltas} deltas, round ${round + 1}`);
      // Taking turns, so neither side always goes first.
      const floorFirst = round % 2 === 0;
      const { result, busy, longest } = await busyBetweenMarks(page, ['floor', 'panel'], async () => {
        const runs: Record<string, Run> = {};
        for (const name of floorFirst ? ['floor', 'panel'] : ['panel', 'floor']) {
          script(deltas);
          runs[name] = await call(page, name);
        }
        return runs;
      });
      const sent = Array.from({ length: deltas }, (_, i) => piece(i)).join('');
      // The panel shows the answer trimmed, with the build question after it.
      if (result.floor.chars !== sent.length || result.panel.chars < sent.trim().length) {
        throw new Error(`incomplete answer: floor ${result.floor.chars}, panel ${result.panel.text}`);
      }
      rows.push({
        deltas, panel: result.panel, floor: result.floor,
        panelBusy: busy.panel[0], floorBusy: busy.floor[0], panelLongestTask: longest.panel[0], floorLongestTask: longest.floor[0],
      });
    }
  }
} finally {
  await rig.close();
  await svc.close();
}

const figures: Figure[] = [];
const at = (deltas: number) => rows.filter((r) => r.deltas === deltas);
const summary: Record<string, unknown> = { rounds: ROUNDS, chunk: { size: 1024, delayMs: 1 } };
for (const deltas of SIZES) {
  const of = at(deltas);
  const m = (f: (r: Row) => number) => median(of.map(f));
  const per = (ms: number) => (ms * 1000) / deltas;
  summary[`at${deltas}`] = {
    panelBusyMs: m((r) => r.panelBusy), floorBusyMs: m((r) => r.floorBusy),
    panelWallMs: m((r) => r.panel.wallMs), floorWallMs: m((r) => r.floor.wallMs),
    renders: m((r) => r.panel.renders!), frames: m((r) => r.panel.frames!),
    longestTaskMs: Math.max(...of.map((r) => r.panelLongestTask)), floorLongestTaskMs: Math.max(...of.map((r) => r.floorLongestTask)),
    longestFrameMs: Math.max(...of.map((r) => r.panel.longestFrameMs)), floorLongestFrameMs: Math.max(...of.map((r) => r.floor.longestFrameMs)),
    rows: of,
  };
  console.log(
    `${deltas} deltas: panel ${m((r) => r.panelBusy).toFixed(1)} ms main thread (${m((r) => r.panel.wallMs).toFixed(0)} ms wall, ` +
      `${m((r) => r.panel.renders!)} thread changes in ${m((r) => r.panel.frames!)} frames); floor ${m((r) => r.floorBusy).toFixed(1)} ms ` +
      `(${m((r) => r.floor.wallMs).toFixed(0)} ms wall); longest rAF frame ${Math.max(...of.map((r) => r.panel.longestFrameMs)).toFixed(1)} ms ` +
      `(floor's ${Math.max(...of.map((r) => r.floor.longestFrameMs)).toFixed(1)} ms)`,
  );
  figures.push(
    {
      what: `assistant panel, ${deltas} deltas: main thread`, unit: 'ms',
      value: m((r) => r.panelBusy), floor: m((r) => r.floorBusy), floorIs: 'the same stream, streamChat with empty handlers',
    },
    {
      what: `assistant panel, ${deltas} deltas: cost per delta`, unit: 'µs', maxRatio: TARGET_PER_DELTA,
      value: per(m((r) => r.panelBusy)), floor: per(m((r) => r.floorBusy)), floorIs: 'the same stream, streamChat with empty handlers',
    },
    {
      what: `assistant panel, ${deltas} deltas: longest main-thread task (worst round)`, unit: 'ms', atMost: TARGET_FRAME_MS,
      value: Math.max(...of.map((r) => r.panelLongestTask)), floor: Math.max(...of.map((r) => r.floorLongestTask)), floorIs: "the floor's own longest task",
    },
  );
}
const growth = median(at(8_000).map((r) => r.panelBusy)) / median(at(4_000).map((r) => r.panelBusy));
summary.growth = growth;
figures.push({
  what: 'assistant panel main thread, 8,000 deltas against 4,000', unit: 'ms', maxRatio: TARGET_GROWTH,
  value: median(at(8_000).map((r) => r.panelBusy)), floor: median(at(4_000).map((r) => r.panelBusy)), floorIs: 'the panel at 4,000 deltas',
});
mkdirSync(`${repo}/bench/results`, { recursive: true });
writeFileSync(`${repo}/bench/results/documents-assistant-stream.json`, JSON.stringify(summary, null, 2));
reportFigures('documents-assistant-stream', figures);
