// Shared by the foundation benches: serves bench.html with Vite, opens it in
// Debian's Chromium and runs one of the page's benches.
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { createServer } from 'vite';

const here = fileURLToPath(new URL('.', import.meta.url));
export const repo = fileURLToPath(new URL('../..', import.meta.url));

export async function inChromium<T>(bench: string, arg?: unknown): Promise<T> {
  const server = await createServer({
    configFile: `${repo}/vite.config.ts`,
    root: here,
    server: { port: 0, host: '127.0.0.1', fs: { allow: [repo] } },
    logLevel: 'error',
  });
  await server.listen();
  const address = server.httpServer!.address();
  const port = typeof address === 'object' && address ? address.port : 0;
  const browser = await chromium.launch({
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run'],
  });
  try {
    const page = await browser.newPage();
    await page.route((url) => !url.href.startsWith(`http://127.0.0.1:${port}/`), (route) => route.abort());
    await page.goto(`http://127.0.0.1:${port}/bench.html`);
    await page.waitForFunction(() => (window as unknown as { benchReady?: boolean }).benchReady === true, null, { timeout: 60_000 });
    return (await page.evaluate(
      ([name, a]) => ((window as unknown as { benches: Record<string, (x: unknown) => unknown> }).benches[name as string])(a),
      [bench, arg] as const,
    )) as T;
  } finally {
    await browser.close();
    await server.close();
  }
}
