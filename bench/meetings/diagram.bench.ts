// The meeting diagram's first drawing in Chromium.
//
//   npx vite-node bench/meetings/diagram.bench.ts
//
// layoutDiagram and the first render of DiagramCanvas at 200 nodes and 400
// edges (flow and mind map), next to the floor of the same boxes, labels and
// arrows drawn at positions worked out beforehand, in the same run (the two
// take turns). Timed until renders, style and layout are done; the time until
// the next frame is printed beside it. Targets: at most 1.3 × the floor and
// under 20 ms. Missed targets are printed, not fatal.
import { mkdirSync, writeFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { repo, startBenchRig } from '../chromium-rig';

const here = fileURLToPath(new URL('.', import.meta.url));
const ROUNDS = 15;
const median = (xs: number[]) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const verdict = (ok: boolean) => (ok ? 'met' : 'NOT met');

const rig = await startBenchRig(here);
const results: Record<string, unknown> = {};
try {
  const page = await rig.newPage({ viewport: { width: 1200, height: 800 } });
  await page.goto(`${rig.origin}/diagram-bench.html`);
  await page.waitForFunction(() => (window as unknown as { benchReady?: boolean }).benchReady === true);
  const draw = (kind: string, floor: boolean) =>
    page.evaluate(([k, f]) => (window as unknown as { draw(k: string, f: boolean): Promise<[number, number]> }).draw(k, f), [kind, floor] as const);

  for (const kind of ['flow', 'mindmap']) {
    for (let i = 0; i < 3; i++) {
      await draw(kind, true);
      await draw(kind, false);
    }
    const canvas: Array<[number, number]> = [];
    const floor: Array<[number, number]> = [];
    for (let r = 0; r < ROUNDS; r++) {
      floor.push(await draw(kind, true));
      canvas.push(await draw(kind, false));
    }
    const c = median(canvas.map((x) => x[0]));
    const f = median(floor.map((x) => x[0]));
    const ratio = c / f;
    console.log(
      `${kind}, 200 nodes and 400 edges: DiagramCanvas ${c.toFixed(1)} ms (to the next frame ${median(canvas.map((x) => x[1])).toFixed(1)} ms); ` +
        `floor ${f.toFixed(1)} ms (${median(floor.map((x) => x[1])).toFixed(1)} ms); ×${ratio.toFixed(2)} (target ≤ ×1.3: ${verdict(ratio <= 1.3)}; under 20 ms: ${verdict(c < 20)})`,
    );
    results[kind] = { canvasMs: c, floorMs: f, ratio, canvas, floor };
  }
  await page.close();
} finally {
  await rig.close();
}
mkdirSync(`${repo}/bench/results`, { recursive: true });
writeFileSync(`${repo}/bench/results/meetings-diagram.json`, JSON.stringify(results, null, 2));
