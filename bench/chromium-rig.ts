// What the Chromium benches share: a bench folder served by Vite's dev server
// (so the page's own modules load as they are) and Debian's Chromium with the
// same flags as the browser tests, refusing every request outside the page.
// A bench page needs no document of its own: "/NAME.html" is made for the
// folder's NAME.page.ts or NAME.page.tsx, which builds what it draws into.
import { existsSync, readdirSync } from 'node:fs';
import { basename } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium, type Browser, type Page } from 'playwright-core';
import { createServer, type Plugin, type ViteDevServer } from 'vite';
import { CHROMIUM, CHROMIUM_ARGS } from '../tests/e2e/harness';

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
  // The folder's page modules are where the dependency scan starts, so every
  // dependency they import (the dynamic imports of the viewer's libraries
  // too) is pre-bundled before the first page opens. Discovered later, one
  // would re-optimise mid-run and answer the open page's imports with "504
  // (Outdated Optimize Dep)". Each folder keeps its own cache, so the benches
  // of one folder do not invalidate another's.
  const pages = readdirSync(root).filter((f) => /\.page\.tsx?$/.test(f));
  const server: ViteDevServer = await createServer({
    configFile: `${repo}/vite.config.ts`,
    root,
    cacheDir: `${repo}/node_modules/.vite/bench-${basename(root)}`,
    plugins: [benchPages(root)],
    optimizeDeps: { entries: pages, holdUntilCrawlEnd: true },
    server: { port: 0, host: '127.0.0.1', fs: { allow: [repo] }, warmup: { clientFiles: pages.map((p) => `./${p}`) } },
    logLevel: 'error',
  });
  await server.listen();
  const address = server.httpServer!.address();
  const origin = `http://127.0.0.1:${typeof address === 'object' && address ? address.port : 0}`;
  const browser = await chromium.launch({ executablePath: CHROMIUM, headless: true, args: CHROMIUM_ARGS });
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

/**
 * Runs `run` under a trace and answers, besides its result, the renderer main
 * thread's busy time (thread time of its top-level tasks) between each start
 * and end of the performance marks the page sets, by mark name ("press" for
 * the pairs "press-start" and "press-end"), and the longest of those tasks
 * in each span. Thread time leaves out the time the tab waited for a CPU,
 * which a machine shared with other work inflates.
 */
export async function busyBetweenMarks<T>(
  page: Page,
  names: string[],
  run: () => Promise<T>,
): Promise<{ result: T; busy: Record<string, number[]>; longest: Record<string, number[]> }> {
  const cdp = await page.context().newCDPSession(page);
  type TraceEvent = { name: string; ph: string; ts: number; dur?: number; tdur?: number; pid: number; tid: number; cat: string; args?: { name?: string } };
  const events: TraceEvent[] = [];
  cdp.on('Tracing.dataCollected', (d) => void events.push(...(d.value as unknown as TraceEvent[])));
  const complete = new Promise((resolve) => cdp.once('Tracing.tracingComplete', resolve));
  await cdp.send('Tracing.start', { categories: 'toplevel,blink.user_timing,blink.console,__metadata', transferMode: 'ReportEvents' });
  const result = await run();
  await cdp.send('Tracing.end');
  await complete;
  await cdp.detach();
  const main = events.find((e) => e.ph === 'M' && e.name === 'thread_name' && e.args?.name === 'CrRendererMain');
  // The outermost task events only: nested ones would count their time twice.
  const all = events
    .filter((e) => main && e.pid === main.pid && e.tid === main.tid && e.ph === 'X' && e.cat.includes('toplevel'))
    .sort((a, b) => a.ts - b.ts || (b.dur ?? 0) - (a.dur ?? 0));
  const tasks: TraceEvent[] = [];
  let until = -Infinity;
  for (const e of all) {
    if (e.ts < until) continue;
    tasks.push(e);
    until = e.ts + (e.dur ?? 0);
  }
  // A mark is a user-timing mark or, where Playwright's clock stands in for
  // `performance` (whose marks then go nowhere), the start of a console timer.
  const isMark = (e: TraceEvent) => e.cat.includes('blink.user_timing') || (e.cat.includes('blink.console') && e.ph === 'b');
  const busy: Record<string, number[]> = {};
  const longest: Record<string, number[]> = {};
  for (const name of names) {
    const [startMark, endMark] = [`${name}-start`, `${name}-end`];
    const marks = events.filter((e) => isMark(e) && (e.name === startMark || e.name === endMark)).sort((a, b) => a.ts - b.ts);
    busy[name] = [];
    longest[name] = [];
    for (let i = 0; i + 1 < marks.length; i++) {
      if (marks[i].name !== startMark || marks[i + 1].name !== endMark) continue;
      const [from, to] = [marks[i].ts, marks[i + 1].ts];
      let us = 0;
      let most = 0;
      for (const t of tasks) {
        const end = t.ts + (t.dur ?? 0);
        if (end <= from || t.ts >= to) continue;
        // A task cut by a mark counts in proportion, at its own thread-time rate.
        const share = (Math.min(end, to) - Math.max(t.ts, from)) / Math.max(1, t.dur ?? 1);
        us += (t.tdur ?? t.dur ?? 0) * share;
        most = Math.max(most, t.tdur ?? t.dur ?? 0);
      }
      busy[name].push(us / 1000);
      longest[name].push(most / 1000);
    }
  }
  return { result, busy, longest };
}
