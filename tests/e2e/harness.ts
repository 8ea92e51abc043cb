// Shared harness of the browser tests: the built page on one loopback origin,
// the local service on another, Debian's Chromium driven by playwright-core,
// and a fake desktop-shell bridge for the shell branch.
//
//   const page = await buildPage();                 // cached in tests/e2e/out/ per state of the sources
//   const site = await servePage(page);             // http://127.0.0.1:<a>
//   const svc = await startFakeService();           // http://127.0.0.1:<b>
//   const browser = await launchBrowser();          // fresh profile
//   await pointPageAt(browser.context, svc.url);    // API, identity provider, console
//   const shell = await installFakeShell(browser.context);   // desktop branch only
//   const tab = await browser.context.newPage(); await tab.goto(site.url);
//   ...
//   await browser.close(); await site.close(); await svc.close();
//
// The test build adds the entry tests/e2e/probe.ts as "/assets/probe.js", so a
// test can reach the page's live modules (see probe.ts).

import { createHash } from 'node:crypto';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, renameSync, rmSync, statSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { fileURLToPath } from 'node:url';
import { extname, join, normalize, resolve, sep } from 'node:path';
import { chromium, type BrowserContext, type Page } from 'playwright-core';

export { startFakeService } from '../fake-service/server.mjs';
export type { FakeService } from '../fake-service/server.mjs';

export const REPO = resolve(fileURLToPath(new URL('../..', import.meta.url)));
const OUT_ROOT = join(REPO, 'tests/e2e/out');

/** The browser the tests and benchmarks drive: Debian's Chromium through a launcher that merges feature lists. */
export const CHROMIUM = join(REPO, 'tests/e2e/chromium.sh');

export const CHROMIUM_ARGS = [
  '--no-sandbox',
  '--disable-gpu',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  '--no-first-run',
  // The page's web fonts come from the font service, which tests never reach:
  // failing its names at once keeps every request of the page un-intercepted
  // (a route would turn off the HTTP cache and pass each request through Node).
  '--host-resolver-rules=MAP fonts.googleapis.com ~NOTFOUND, MAP fonts.gstatic.com ~NOTFOUND',
  // A headless browser still builds the address bar's suggestion popup, a page
  // of its own in a renderer of its own, at every launch: seconds of CPU that
  // no test looks at.
  '--disable-features=WebUIOmniboxPopup,WebUIOmniboxAimPopup,WebUIOmniboxFullPopup',
];

function sourceStamp(): string {
  const hash = createHash('sha256');
  const walk = (dir: string) => {
    for (const name of readdirSync(dir).sort()) {
      const p = join(dir, name);
      const st = statSync(p);
      if (st.isDirectory()) walk(p);
      else hash.update(`${p}\0${st.size}\0${st.mtimeMs}\n`);
    }
  };
  walk(join(REPO, 'web'));
  for (const f of ['tests/e2e/probe.ts', 'tests/e2e/workspace-probe.tsx', 'tests/e2e/notes-probe.tsx', 'tests/e2e/viewer-probe.ts', 'tests/e2e/meeting-diagram-probe.tsx', 'tests/e2e/meeting-view-probe.tsx', 'tests/e2e/documents-probe.tsx', 'vite.config.ts', 'package-lock.json']) {
    const st = statSync(join(REPO, f));
    hash.update(`${f}\0${st.size}\0${st.mtimeMs}\n`);
  }
  return hash.digest('hex');
}

let built: Promise<string> | null = null;

/**
 * Builds the page with Vite (loopback admitted, no API base: tests point the
 * page at the service through pointPageAt) and answers the folder. A build is
 * kept per state of the sources under tests/e2e/out/page-<stamp> and reused
 * while nothing changed; builds of runs that overlap do not disturb each other
 * (each builds into its own folder and renames it into place).
 */
export function buildPage(): Promise<string> {
  if (!built) {
    built = (async () => {
      const stamp = sourceStamp().slice(0, 16);
      const target = join(OUT_ROOT, `page-${stamp}`);
      if (existsSync(join(target, 'index.html'))) return target;
      mkdirSync(OUT_ROOT, { recursive: true });
      const scratch = mkdtempSync(join(OUT_ROOT, 'building-'));
      process.env.LYRVAN_LOOPBACK = '1';
      process.env.LYRVAN_API_BASE = '';
      const { build } = await import('vite');
      await build({
        configFile: join(REPO, 'vite.config.ts'),
        logLevel: 'warn',
        build: {
          outDir: scratch,
          emptyOutDir: true,
          rollupOptions: {
            input: { index: join(REPO, 'web/index.html'), probe: join(REPO, 'tests/e2e/probe.ts') },
            output: {
              entryFileNames: (chunk) => (chunk.name === 'probe' ? 'assets/probe.js' : 'assets/[name]-[hash].js'),
            },
            preserveEntrySignatures: 'exports-only',
          },
        },
      });
      try {
        renameSync(scratch, target);
      } catch {
        rmSync(scratch, { recursive: true, force: true }); // another run finished the same build first
      }
      // Builds of older sources are of no further use.
      for (const name of readdirSync(OUT_ROOT)) {
        const p = join(OUT_ROOT, name);
        if (p !== target && Date.now() - statSync(p).mtimeMs > 3_600_000) rmSync(p, { recursive: true, force: true });
      }
      return target;
    })();
  }
  return built;
}

const TYPES: Record<string, string> = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
  '.woff2': 'font/woff2',
  '.json': 'application/json',
};

export interface Site {
  url: string;
  close(): Promise<void>;
}

/**
 * Serves a built page folder on its own loopback origin. Hashed assets may be
 * kept by the browser unless `coldAssets` (a first-load measure wants every
 * load cold).
 */
export async function servePage(dir: string, { coldAssets = false } = {}): Promise<Site> {
  const root = resolve(dir);
  const server = createServer((req, res) => {
    const path = decodeURIComponent(new URL(req.url ?? '/', 'http://x').pathname);
    const file = normalize(join(root, path === '/' ? 'index.html' : path));
    if (!file.startsWith(root + sep) || !existsSync(file) || statSync(file).isDirectory()) {
      res.writeHead(404).end('not found');
      return;
    }
    // Built assets carry their content's hash in the name, so a browser may keep
    // them (and the compiled scripts) across the tabs and reloads of a test;
    // the document itself is read afresh each time.
    const cache = !coldAssets && path.startsWith('/assets/') && path !== '/assets/probe.js' ? 'max-age=31536000, immutable' : 'no-store';
    res.writeHead(200, { 'Content-Type': TYPES[extname(file)] ?? 'application/octet-stream', 'Cache-Control': cache });
    res.end(readFileSync(file));
  });
  await new Promise<void>((ok) => server.listen(0, '127.0.0.1', ok));
  const addr = server.address() as { port: number };
  return {
    url: `http://127.0.0.1:${addr.port}/`,
    close: () => new Promise((ok) => { server.closeAllConnections(); server.close(() => ok()); }),
  };
}

export interface Browser {
  context: BrowserContext;
  close(): Promise<void>;
}

/**
 * Chromium's fake capture devices: a microphone that plays WAV (looped), a
 * camera and screen of test patterns, permission prompts answered yes, and
 * media that may play without a gesture.
 */
export function fakeMediaArgs(wav: string): string[] {
  return [
    '--use-fake-device-for-media-stream',
    '--use-fake-ui-for-media-stream',
    `--use-file-for-fake-audio-capture=${wav}`,
    '--autoplay-policy=no-user-gesture-required',
  ];
}

/** Debian's Chromium, headless, with a fresh profile that is removed on close; `extraArgs` are further flags. */
export async function launchBrowser(extraArgs: string[] = []): Promise<Browser> {
  const profile = mkdtempSync(join(tmpdir(), 'lyrvan-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: CHROMIUM,
    headless: true,
    args: [...CHROMIUM_ARGS, ...extraArgs],
    viewport: { width: 1360, height: 900 },
  });
  return {
    context,
    close: async () => {
      await context.close().catch(() => {});
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

/**
 * Points the page at a service: the stored API base, the identity provider
 * and the console (local-storage settings the page reads at load), set before
 * every page load of the context. `extra` adds more local-storage values.
 */
export async function pointPageAt(context: BrowserContext, serviceUrl: string, extra: Record<string, string> = {}): Promise<void> {
  const values = { 'lyrvan.api.base': serviceUrl, 'lyrvan.idp': serviceUrl, 'lyrvan.console': serviceUrl, ...extra };
  await context.addInitScript((v: Record<string, string>) => {
    if (window !== window.top) return;
    for (const [k, val] of Object.entries(v)) localStorage.setItem(k, val);
  }, values);
}

/** The local-storage keys and values of a page. */
export function localStorageOf(page: Page): Promise<Record<string, string>> {
  return page.evaluate(() => {
    const out: Record<string, string> = {};
    for (let i = 0; i < localStorage.length; i++) {
      const k = localStorage.key(i)!;
      out[k] = localStorage.getItem(k) ?? '';
    }
    return out;
  });
}

export interface ShellCall {
  cmd: string;
  args: Record<string, unknown>;
}

export interface FakeShell {
  /** The credential store behind "kv_get" / "kv_set" / "kv_delete"; it outlives reloads. */
  kv: Map<string, string>;
  /** Every command the page called, in order. */
  calls: ShellCall[];
  /** URLs the page asked the shell to open in the system browser. */
  opened: string[];
  /** What "plugin:deep-link|get_current" answers; lives for the whole fake process. */
  currentDeepLink: string[] | null;
  /** Answers a command before the built-in handling; return undefined to fall through. */
  override?: (cmd: string, args: Record<string, unknown>) => unknown;
  /** Emits an application event to the page's listeners. */
  emit(event: string, payload: unknown): Promise<number>;
  /** A second start with this URL: it becomes the current deep link and "deep-link://new-url" fires. */
  deliverDeepLink(url: string): Promise<number>;
  /** Waits for the page to open a URL in the system browser (default: the next one). */
  waitForOpened(predicate?: (url: string) => boolean, timeoutMs?: number): Promise<string>;
}

const KV_VALUE_LIMIT = 1280;
const KV_KEY_LIMIT = 513;

/**
 * Injects `window.__LYRVAN_IPC__` into the top frame of every page of the
 * context, shaped like the shell's (invoke rejects with the error text), with
 * the commands the page uses answered here in Node: kv_get / kv_set /
 * kv_delete (the credential store's limits and texts), platform_info, event
 * listen / unlisten / emit, deep-link get_current, shell open, window focus.
 */
export async function installFakeShell(context: BrowserContext): Promise<FakeShell> {
  type Listener = { page: Page; instance: string; event: string; handler: number };
  const listeners = new Map<number, Listener>();
  let nextEventId = 1;
  const openedWaiters: Array<{ predicate: (u: string) => boolean; resolve: (u: string) => void }> = [];

  const shell: FakeShell = {
    kv: new Map(),
    calls: [],
    opened: [],
    currentDeepLink: null,
    async emit(event, payload) {
      let delivered = 0;
      for (const [id, l] of [...listeners]) {
        if (l.event !== event) continue;
        const ok = await l.page
          .evaluate(
            ([instance, handler, message]) => {
              const w = window as unknown as { __lyrvanFakeShellDeliver?: (i: string, h: number, m: unknown) => boolean };
              return !!w.__lyrvanFakeShellDeliver?.(instance as string, handler as number, message);
            },
            [l.instance, l.handler, { event, id, payload }] as const,
          )
          .catch(() => false);
        if (ok) delivered++;
        else listeners.delete(id);
      }
      return delivered;
    },
    deliverDeepLink(url) {
      shell.currentDeepLink = [url];
      return shell.emit('deep-link://new-url', [url]);
    },
    waitForOpened(predicate = () => true, timeoutMs = 15_000) {
      const hit = shell.opened.find(predicate);
      if (hit) return Promise.resolve(hit);
      return new Promise((resolve, reject) => {
        const timer = setTimeout(() => reject(new Error('the page opened no matching URL')), timeoutMs);
        openedWaiters.push({ predicate, resolve: (u) => { clearTimeout(timer); resolve(u); } });
      });
    },
  };

  function answer(page: Page, instance: string, cmd: string, args: Record<string, unknown>): unknown {
    if (shell.override) {
      const v = shell.override(cmd, args);
      if (v !== undefined) return v;
    }
    const key = args.key;
    switch (cmd) {
      case 'kv_get':
      case 'kv_set':
      case 'kv_delete': {
        if (typeof key !== 'string') throw `invalid args \`key\` for command \`${cmd}\``;
        if (Buffer.byteLength(key, 'utf8') > KV_KEY_LIMIT) throw `Attribute 'user' is longer than platform limit of ${KV_KEY_LIMIT} chars`;
        if (cmd === 'kv_get') return shell.kv.has(key) ? shell.kv.get(key) : null;
        if (cmd === 'kv_delete') { shell.kv.delete(key); return null; }
        const value = args.value;
        if (typeof value !== 'string') throw 'invalid args `value` for command `kv_set`';
        if (value.length > KV_VALUE_LIMIT) throw "Attribute 'password encoded as UTF-16' is longer than platform limit of 2560 chars";
        shell.kv.set(key, value);
        return null;
      }
      case 'platform_info':
        return { os: 'linux', arch: 'x86_64', family: 'unix' };
      case 'plugin:event|listen': {
        const id = nextEventId++;
        listeners.set(id, { page, instance, event: String(args.event), handler: Number(args.handler) });
        return id;
      }
      case 'plugin:event|unlisten':
        listeners.delete(Number(args.eventId));
        return null;
      case 'plugin:event|emit':
        void shell.emit(String(args.event), args.payload);
        return null;
      case 'plugin:deep-link|get_current':
        return shell.currentDeepLink;
      case 'plugin:shell|open': {
        const url = String(args.path);
        shell.opened.push(url);
        for (const w of [...openedWaiters]) {
          if (w.predicate(url)) {
            openedWaiters.splice(openedWaiters.indexOf(w), 1);
            w.resolve(url);
          }
        }
        return null;
      }
      case 'plugin:window|set_focus':
        return null;
      default:
        throw `unknown command ${cmd}`;
    }
  }

  await context.exposeBinding('__lyrvanFakeShell', (source, instance: string, cmd: string, args: Record<string, unknown>) => {
    shell.calls.push({ cmd, args });
    try {
      return { ok: answer(source.page, instance, cmd, args ?? {}) ?? null };
    } catch (err) {
      return { error: typeof err === 'string' ? err : String(err) };
    }
  });
  await context.addInitScript(() => {
    if (window !== window.top) return;
    const instance = Math.random().toString(36).slice(2) + Date.now().toString(36);
    const callbacks = new Map<number, (e: unknown) => void>();
    let next = 1;
    const bridge = (window as unknown as { __lyrvanFakeShell: (i: string, c: string, a: unknown) => Promise<{ ok?: unknown; error?: string }> }).__lyrvanFakeShell;
    Object.defineProperty(window, '__LYRVAN_IPC__', {
      value: Object.freeze({
        invoke: (cmd: string, args?: Record<string, unknown>) =>
          bridge(instance, cmd, args ?? {}).then((r) => {
            if (r.error !== undefined) throw r.error;
            return r.ok;
          }),
        callback: (fn: (e: unknown) => void) => {
          const id = next++;
          callbacks.set(id, fn);
          return id;
        },
        uncallback: (id: number) => {
          callbacks.delete(id);
        },
      }),
      configurable: false,
    });
    (window as unknown as Record<string, unknown>).__lyrvanFakeShellDeliver = (i: string, handler: number, message: unknown) => {
      if (i !== instance) return false;
      const fn = callbacks.get(handler);
      if (!fn) return false;
      fn(message);
      return true;
    };
  });
  return shell;
}

/**
 * Follows an authorisation URL at the identity provider the way the system
 * browser would, up to the redirect to the program's URL scheme; answers that
 * callback URL (or throws with the provider's answer).
 */
export async function followAuthorize(authorizeUrl: string): Promise<string> {
  const res = await fetch(authorizeUrl, { redirect: 'manual' });
  const location = res.headers.get('location');
  if (res.status !== 302 || !location) throw new Error(`authorize answered ${res.status}: ${await res.text()}`);
  return location;
}

/**
 * The least time a wait is given before it counts as hung: on a loaded
 * two-core machine, with two files at a time, a step the page takes in
 * milliseconds when quiet can take seconds, and only a hang should fail.
 */
const LEAST_WAIT_MS = 30_000;

/** Waits until `check` answers true (polling), or fails after `timeoutMs` (at least `LEAST_WAIT_MS`). */
export async function waitFor(check: () => boolean | Promise<boolean>, timeoutMs = 10_000, what = 'condition'): Promise<void> {
  const end = performance.now() + Math.max(timeoutMs, LEAST_WAIT_MS);
  while (performance.now() < end) {
    if (await check()) return;
    await new Promise((r) => setTimeout(r, 50));
  }
  throw new Error(`timed out waiting for ${what}`);
}

/**
 * Runs `fn(probe, arg)` in the page, where `probe` is the module of probe.ts
 * (the page's live foundation modules). `fn` is sent as source text: it may use
 * only its two parameters, and `arg` and the result must be JSON values.
 */
export function withProbe<T, A = null>(page: Page, fn: (probe: any, arg: A) => T | Promise<T>, arg?: A): Promise<T> { // eslint-disable-line @typescript-eslint/no-explicit-any
  const source = `(async () => { const probe = await import('/assets/probe.js'); return (${fn.toString()})(probe, ${JSON.stringify(arg ?? null)}); })()`;
  return page.evaluate(source) as Promise<T>;
}

/** Waits until the page's authentication state is `state` ("authed" once signed in). */
export async function waitForAuthState(page: Page, state: 'booting' | 'authed' | 'anon', timeoutMs = 15_000): Promise<void> {
  await waitFor(
    async () => (await withProbe(page, (p) => p.authState.authState.value).catch(() => null)) === state,
    timeoutMs,
    `the authentication state "${state}"`,
  );
}
