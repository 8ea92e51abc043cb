// The voice orb's cost per drawn frame, and the history search per keystroke,
// in Chromium with software rendering as the browser tests run.
//   Orb: 500 drawn frames at device-pixel ratio 1 and 2, each read back so its
//   drawing is done, median and p95, next to the floor in the same run (the
//   canvas cleared and the 108 points and their edges drawn plain). Target:
//   p95 ≤ 8 ms at ratio 2; the ratio-2 / ratio-1 cost is reported.
//   History: the filter per keystroke over 1,000 and 10,000 conversations,
//   p95; target under 16 ms at 10,000, growth near linear. The drawer with
//   its rows drawn is measured beside it.
//
//   npx vite-node bench/ask/voice-history.bench.ts
import { mkdirSync, writeFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { repo, startBenchRig } from '../chromium-rig';

const here = fileURLToPath(new URL('.', import.meta.url));
const FRAMES = 500;
const ORB_TARGET_P95_MS = 8;
const FILTER_TARGET_P95_MS = 16;

type Stats = { median: number; p95: number; max: number } & Record<string, number | string>;
type W = {
  orbFrames: (n: number) => Stats;
  floorFrames: (n: number) => Stats;
  filterKeystrokes: (n: number, rounds: number) => Stats;
  drawerKeystrokes: (n: number) => Promise<Stats>;
};

const rig = await startBenchRig(here);
const out: Record<string, unknown> = {};
try {
  const orb: Record<number, { orb: Stats; floor: Stats }> = {};
  for (const ratio of [1, 2]) {
    const page = await rig.browser.newPage({ viewport: { width: 800, height: 600 }, deviceScaleFactor: ratio });
    await page.route((url) => !url.href.startsWith(`${rig.origin}/`), (route) => route.abort());
    await page.goto(`${rig.origin}/voice-history-bench.html`);
    await page.waitForFunction(() => (window as unknown as { benchReady?: boolean }).benchReady === true, null, { timeout: 60_000 });
    await page.evaluate((n) => (window as unknown as W).orbFrames(n), 100);
    const o = await page.evaluate((n) => (window as unknown as W).orbFrames(n), FRAMES);
    const f = await page.evaluate((n) => (window as unknown as W).floorFrames(n), FRAMES);
    orb[ratio] = { orb: o, floor: f };
    console.log(
      `orb at ratio ${ratio} (${o.pixels}): median ${o.median.toFixed(2)} ms, p95 ${o.p95.toFixed(2)} ms, max ${o.max.toFixed(2)} ms; ` +
        `floor median ${f.median.toFixed(2)} ms, p95 ${f.p95.toFixed(2)} ms`,
    );
    if (ratio === 1) {
      for (const n of [1_000, 10_000]) {
        await page.evaluate((c) => (window as unknown as W).filterKeystrokes(c, 3), n);
        const s = await page.evaluate((c) => (window as unknown as W).filterKeystrokes(c, 20), n);
        const d = await page.evaluate((c) => (window as unknown as W).drawerKeystrokes(c), n);
        out[`history${n}`] = { filter: s, drawer: d };
        console.log(
          `history over ${n} conversations: filter per keystroke median ${s.median.toFixed(2)} ms, p95 ${s.p95.toFixed(2)} ms (${s.keystrokes} keystrokes); ` +
            `with the drawer drawn median ${d.median.toFixed(1)} ms, p95 ${d.p95.toFixed(1)} ms (${d.rows} rows at the end)`,
        );
      }
    }
    await page.close();
  }
  out.orb = orb;
  const p95two = orb[2].orb.p95;
  console.log(`orb p95 at ratio 2: ${p95two.toFixed(2)} ms — target ≤ ${ORB_TARGET_P95_MS} ms: ${p95two <= ORB_TARGET_P95_MS ? 'met' : 'NOT met'}; ratio-2 / ratio-1 cost ${(orb[2].orb.median / orb[1].orb.median).toFixed(2)}× (floor ${(orb[2].floor.median / orb[1].floor.median).toFixed(2)}×)`);
  const h1 = (out.history1000 as { filter: Stats }).filter.p95;
  const h10 = (out.history10000 as { filter: Stats }).filter.p95;
  console.log(`history filter p95 at 10,000: ${h10.toFixed(2)} ms — target < ${FILTER_TARGET_P95_MS} ms: ${h10 < FILTER_TARGET_P95_MS ? 'met' : 'NOT met'}; 10× the conversations cost ${(h10 / h1).toFixed(1)}×`);
} finally {
  await rig.close();
}
mkdirSync(`${repo}/bench/results`, { recursive: true });
writeFileSync(`${repo}/bench/results/ask-voice-history.json`, JSON.stringify(out, null, 2));
