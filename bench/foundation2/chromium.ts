// Shared by the foundation benches: opens bench.html in Chromium and runs one
// of the page's benches.
import { fileURLToPath } from 'node:url';
import { startBenchRig } from '../chromium-rig';

export { repo } from '../chromium-rig';

const here = fileURLToPath(new URL('.', import.meta.url));

export async function inChromium<T>(bench: string, arg?: unknown): Promise<T> {
  const rig = await startBenchRig(here);
  try {
    const page = await rig.newPage();
    await page.goto(`${rig.origin}/bench.html`);
    await page.waitForFunction(() => (window as unknown as { benchReady?: boolean }).benchReady === true, null, { timeout: 60_000 });
    return (await page.evaluate(
      ([name, a]) => ((window as unknown as { benches: Record<string, (x: unknown) => unknown> }).benches[name as string])(a),
      [bench, arg] as const,
    )) as T;
  } finally {
    await rig.close();
  }
}
