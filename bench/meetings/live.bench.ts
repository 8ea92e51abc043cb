// The live capture view in Chromium over a three-hour meeting on Playwright's
// clock: 5,000 transcript lines and 10 partials a second, with the view's own
// ticker, silence watch and uploads running as they do live (the page is
// live-bench.page.tsx).
//
//   npx vite-node bench/meetings/live.bench.ts
//
// The clock runs the whole three hours. Two minutes of it are traced, with
// 10 partials a second: around line 500 and up to line 5,000. In between the
// recogniser reports the lines alone, which keeps the run to minutes.
// - One partial's cost, from the recogniser's report until renders, effects,
//   style and layout are done, at 5,000 lines against the same at 500 lines.
//   Target: at most 1.3 × (medians).
// - The longest frame: the longest main-thread task in the traced minute.
//   Target: at most 16 ms.
// Busy times are main-thread thread time from the trace. A line's own cost
// (the final) is printed beside them. Missed targets are printed, not fatal.
import { mkdirSync, writeFileSync } from 'node:fs';
import { loadavg } from 'node:os';
import { fileURLToPath } from 'node:url';
import { busyBetweenMarks, repo, startBenchRig } from '../chromium-rig';
import { median, quantile, reportFigures } from '../figures';

const here = fileURLToPath(new URL('.', import.meta.url));
const WINDOW_MS = 60_000;
const CHUNK_MS = 10 * 60_000;
type State = { said: number; uploads: number; drawn: number; lines: number; clock: string; status: string };
type Window = { at: number; busy: Record<string, number[]>; longest: number; state: State };

const rig = await startBenchRig(here);
const windows: Window[] = [];
const started = Date.now();
try {
  const page = await rig.newPage({ viewport: { width: 1360, height: 900 } });
  await page.clock.install({ time: new Date('2026-03-05T15:04:00') });
  await page.goto(`${rig.origin}/live-bench.html`);
  for (let i = 0; !(await page.evaluate(() => (window as unknown as { benchReady?: boolean }).benchReady === true)); i++) {
    if (i > 600) throw new Error('the bench page did not load');
    await new Promise((r) => setTimeout(r, 100));
  }
  const live = await page.evaluate(() => (window as unknown as { startLive(): Promise<boolean> }).startLive());
  if (!live) throw new Error('the capture did not go live');
  const segmentMs = await page.evaluate(() => (window as unknown as { SEGMENT_MS: number }).SEGMENT_MS);
  const state = () => page.evaluate(() => (window as unknown as { state(): State }).state());
  const pace = (mode: 'partials' | 'lines') => page.evaluate((m) => (window as unknown as { pace(m: string): void }).pace(m), mode);
  let now = 0;
  const runTo = async (to: number) => {
    while (now < to) {
      const step = Math.min(CHUNK_MS, to - now);
      await page.clock.runFor(step);
      now += step;
      const s = await state();
      console.log(`  ${Math.round(now / 60_000)} min of the meeting: ${s.lines} lines, ${s.drawn} drawn, clock ${s.clock}, ${((Date.now() - started) / 1000).toFixed(0)} s in`);
    }
  };
  for (const line of [486, 4972]) {
    await pace('lines');
    await runTo(line * segmentMs - 10_000);
    // Ten seconds of partials before the traced minute, so it starts in a steady state.
    await pace('partials');
    await runTo(line * segmentMs + 50);
    const traced = await busyBetweenMarks(page, ['partial', 'final', 'window'], async () => {
      await page.evaluate(() => (window as unknown as { mark(n: string): void }).mark('window-start'));
      await page.clock.runFor(WINDOW_MS);
      await page.evaluate(() => (window as unknown as { mark(n: string): void }).mark('window-end'));
    });
    now += WINDOW_MS;
    windows.push({ at: line, busy: traced.busy, longest: Math.max(0, ...traced.longest.window), state: await state() });
  }
  await pace('lines');
  await runTo(3 * 3_600_000 + 1_000);
  const end = await state();
  console.log(`the end: ${end.said} lines said, ${end.lines} in the transcript (${end.drawn} drawn), ${end.uploads} uploads, clock ${end.clock}, status "${end.status}"`);
  if (end.lines !== 5_000 || end.uploads !== 5_000) throw new Error('lines were lost on the way');
  await page.close();
} finally {
  await rig.close();
}

const [small, big] = windows;
for (const w of windows) {
  console.log(
    `around line ${w.at}: ${w.busy.partial.length} partials, median ${median(w.busy.partial).toFixed(2)} ms, p95 ${quantile(w.busy.partial, 0.95).toFixed(2)} ms; ` +
      `${w.busy.final.length} finals, median ${median(w.busy.final).toFixed(2)} ms; the minute's main thread busy ${w.busy.window[0].toFixed(0)} ms; ` +
      `longest task ${w.longest.toFixed(1)} ms`,
  );
}
reportFigures('meetings-live', [
  { what: 'live transcript: one partial at 5,000 lines (median)', value: median(big.busy.partial), floor: median(small.busy.partial), unit: 'ms', maxRatio: 1.3, floorIs: 'the same at 500 lines' },
  { what: 'live transcript: one partial at 5,000 lines (p95)', value: quantile(big.busy.partial, 0.95), floor: quantile(small.busy.partial, 0.95), unit: 'ms', floorIs: 'the same at 500 lines' },
  { what: 'live transcript: longest frame at 5,000 lines', value: big.longest, floor: small.longest, unit: 'ms', atMost: 16, floorIs: 'the same at 500 lines' },
  { what: 'live transcript: longest frame at 500 lines', value: small.longest, unit: 'ms', atMost: 16 },
  { what: 'live transcript: one line added at 5,000 lines (median)', value: median(big.busy.final), floor: median(small.busy.final), unit: 'ms', floorIs: 'the same at 500 lines' },
]);
console.log(`machine load average during the run: ${loadavg().map((l) => l.toFixed(1)).join(', ')}`);
mkdirSync(`${repo}/bench/results`, { recursive: true });
writeFileSync(`${repo}/bench/results/meetings-live.json`, JSON.stringify(windows, null, 2));
