// Shared by the Memory and Apps benches: opens one bench page in Chromium (at
// the size of the main window's centre) and runs its benches under one trace.
import { fileURLToPath } from 'node:url';
import type { Page } from 'playwright-core';
import { busyBetweenMarks, startBenchRig } from '../chromium-rig';

const here = fileURLToPath(new URL('.', import.meta.url));

export type RunBench = <T>(name: string, ...args: unknown[]) => Promise<T>;

/**
 * Opens `<page>.html` and hands `body` a function running the page's benches
 * by name; answers its result and the main thread's busy time between the
 * page's marks of `marks`. `setUp` may route the page's requests first.
 */
export async function inChromium<T>(
  pageName: string,
  marks: string[],
  body: (run: RunBench) => Promise<T>,
  setUp?: (page: Page) => Promise<unknown>,
  allow?: (url: URL) => boolean,
): Promise<{ result: T; busy: Record<string, number[]> }> {
  const rig = await startBenchRig(here);
  try {
    const page = await rig.newPage({ viewport: { width: 1360, height: 900 }, allow });
    await setUp?.(page);
    await page.goto(`${rig.origin}/${pageName}.html`);
    await page.waitForFunction(() => (window as unknown as { benchReady?: boolean }).benchReady === true, null, { timeout: 60_000 });
    const run: RunBench = (name, ...args) =>
      page.evaluate(
        ([n, a]) => (window as unknown as { benches: Record<string, (...x: unknown[]) => unknown> }).benches[n as string](...(a as unknown[])),
        [name, args] as const,
      ) as never;
    return await busyBetweenMarks(page, marks, () => body(run));
  } finally {
    await rig.close();
  }
}
