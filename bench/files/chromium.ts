// Shared by the Files and Search benches: opens bench.html in Chromium (at the
// size of the main window's centre) and runs one of its benches.
import { fileURLToPath } from 'node:url';
import { busyBetweenMarks, startBenchRig } from '../chromium-rig';

export { repo } from '../chromium-rig';

const here = fileURLToPath(new URL('.', import.meta.url));

export async function inChromium<T>(bench: string, args: unknown[]): Promise<T[]> {
  const rig = await startBenchRig(here);
  try {
    const out: T[] = [];
    for (const arg of args) {
      const page = await rig.newPage({ viewport: { width: 1360, height: 900 } });
      await page.goto(`${rig.origin}/bench.html`);
      await page.waitForFunction(() => (window as unknown as { benchReady?: boolean }).benchReady === true, null, { timeout: 60_000 });
      out.push((await page.evaluate(
        ([name, a]) => ((window as unknown as { benches: Record<string, (x: unknown) => unknown> }).benches[name as string])(a),
        [bench, arg] as const,
      )) as T);
      await page.close();
    }
    return out;
  } finally {
    await rig.close();
  }
}

/**
 * Runs one bench with a trace and answers, besides its result, the renderer
 * main thread's busy time (thread time of its top-level tasks) between each
 * start and end of the performance marks the bench sets, by mark name
 * ("press" for the pairs "press-start" and "press-end").
 */
export async function tracedInChromium<T>(bench: string, arg: unknown, names: string[]): Promise<{ result: T; busy: Record<string, number[]> }> {
  const rig = await startBenchRig(here);
  try {
    const page = await rig.newPage({ viewport: { width: 1360, height: 900 } });
    await page.goto(`${rig.origin}/bench.html`);
    await page.waitForFunction(() => (window as unknown as { benchReady?: boolean }).benchReady === true, null, { timeout: 60_000 });
    return await busyBetweenMarks(page, names, async () =>
      (await page.evaluate(
        ([name, a]) => ((window as unknown as { benches: Record<string, (x: unknown) => unknown> }).benches[name as string])(a),
        [bench, arg] as const,
      )) as T,
    );
  } finally {
    await rig.close();
  }
}

export const ms = (x: number) => `${x.toFixed(2)} ms`;
