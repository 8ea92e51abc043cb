// What the Chromium benches share: a bench folder served by Vite's dev server
// (so the page's own modules load as they are) and Debian's Chromium with the
// same flags as the browser tests, refusing every request outside the page.
// A bench page needs no document of its own: "/NAME.html" is made for the
// folder's NAME.page.ts or NAME.page.tsx, which builds what it draws into.
import { existsSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { chromium, type Browser, type Page } from 'playwright-core';
import { createServer, type Plugin, type ViteDevServer } from 'vite';
import { CHROMIUM_ARGS } from '../tests/e2e/harness';

export const repo = fileURLToPath(new URL('..', import.meta.url));

export interface BenchRig {
  /** "http://127.0.0.1:port" of the served bench folder. */
  origin: string;
  browser: Browser;
  /** A page that may only reach the bench folder and what `allow` admits. */
  newPage(options?: { viewport?: { width: number; height: number }; allow?: (url: URL) => boolean }): Promise<Page>;
  close(): Promise<void>;
}

/** The generated document of every bench page: its module and nothing else. */
function benchPages(root: string): Plugin {
  return {
    name: 'bench-pages',
    configureServer(server) {
      server.middlewares.use(async (req, res, next) => {
        const name = /^\/([\w-]+)\.html(?:\?|$)/.exec(req.url ?? '')?.[1];
        const module = name && [`${name}.page.ts`, `${name}.page.tsx`].find((m) => existsSync(`${root}/${m}`));
        if (!module) return next();
        const html = await server.transformIndexHtml(
          req.url!,
          `<!doctype html><html lang="en" data-theme="dark"><head><meta charset="UTF-8" /><title>${name}</title></head>` +
            `<body style="margin: 0"><script type="module" src="./${module}"></script></body></html>`,
        );
        res.setHeader('Content-Type', 'text/html; charset=utf-8');
        res.end(html);
      });
    },
  };
}

export async function startBenchRig(root: string): Promise<BenchRig> {
  const server: ViteDevServer = await createServer({
    configFile: `${repo}/vite.config.ts`,
    root,
    plugins: [benchPages(root)],
    server: { port: 0, host: '127.0.0.1', fs: { allow: [repo] } },
    logLevel: 'error',
  });
  await server.listen();
  const address = server.httpServer!.address();
  const origin = `http://127.0.0.1:${typeof address === 'object' && address ? address.port : 0}`;
  const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', headless: true, args: CHROMIUM_ARGS });
  return {
    origin,
    browser,
    async newPage({ viewport, allow } = {}) {
      const page = await browser.newPage(viewport ? { viewport } : {});
      await page.route((url) => !url.href.startsWith(`${origin}/`) && !(allow?.(url) ?? false), (route) => route.abort());
      return page;
    },
    async close() {
      await browser.close();
      await server.close();
    },
  };
}
