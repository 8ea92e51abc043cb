// Shared by the Files and Search benches: opens bench.html in Chromium (at the
// size of the main window's centre) and runs one of its benches.
import { fileURLToPath } from 'node:url';
import { startBenchRig } from '../chromium-rig';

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

export const ms = (x: number) => `${x.toFixed(2)} ms`;
