// The WebKit lane: the real program (or MiniBrowser, for a probe page) driven
// through WebKitWebDriver, against the local service. A test file runs in a
// desktop session of its own (run.sh: Xvfb, D-Bus, an unlocked keyring); each
// test gets fresh HOME and XDG folders, an empty credential store, its own
// service on a free port, a driver and one program start.
//
//   const lane = useLane();
//   it('...', async () => {
//     const app = await lane.start();           // login screen of a fresh profile
//     await app.connectWithToken();             // the pasted-token sign-in against app.service
//     await app.route('/projects');
//     await app.click({ role: 'button', name: 'Atlas launch', within: '.pj-chips' });
//     await app.press('Control+k');
//     await app.type('.cmdk-input:focus', 'plan');
//     expect(app.service.log.count('GET', '/api/mobile/projects')).toBeGreaterThan(0);
//   });
//
// Everything a test started is ended after it; a failed test leaves a
// screenshot and the program's standard error under tests/e2e-webkit/out/.
// program.ts has the helpers (targets, actions, the page, the program);
// README.md's Testing part sums them up.
import { execFileSync } from 'node:child_process';
import { mkdirSync, rmSync, writeFileSync } from 'node:fs';
import { basename, join } from 'node:path';
import { afterEach, beforeEach } from 'vitest';
import { startFakeService, type FakeService } from '../fake-service/server.mjs';
import { APP_ID, BrowserPage, OUT_DIR, Program, REPO, killStartedIn, type StartOptions } from './program';

export * from './program';

function slug(s: string): string {
  return s.toLowerCase().replace(/[^a-z0-9]+/g, '-').replace(/^-|-$/g, '').slice(0, 60);
}

export interface Lane {
  /** Starts the program on fresh folders with its own service; it shows the login screen. */
  start(options?: StartOptions): Promise<Program>;
  /** Opens URL in MiniBrowser under WebDriver (a probe page, for instance). */
  openPage(url: string): Promise<BrowserPage>;
  /** A fresh folder of this test's own (removed after it). */
  folder(name: string): string;
  /** Runs FN after the test, failed or not, before the folders go. */
  defer(fn: () => unknown): void;
}

/**
 * The lane of a test file: every test may start the program (and pages); after
 * each test everything it started is ended, and a failed test leaves its
 * screenshots and standard error in tests/e2e-webkit/out/ and in the output.
 */
export function useLane(): Lane {
  const sessionRoot = process.env.LYRVAN_SESSION_ROOT;
  const exe = process.env.LYRVAN_EXE ?? join(REPO, 'build/lyrvan-desktop');
  let current: { name: string; root: string; programs: Program[]; pages: BrowserPage[]; services: FakeService[]; deferred: Array<() => unknown> } | null = null;
  let count = 0;

  beforeEach((ctx) => {
    if (!sessionRoot) throw new Error('the WebKit lane runs inside a desktop session of its own: tests/e2e-webkit/run.sh FILE');
    const name = `${basename(ctx.task.file?.name ?? 'test').replace(/\.webkit\.ts$/, '')}-${slug(ctx.task.name)}`;
    const root = join(sessionRoot, `webkit-${++count}`);
    mkdirSync(root, { recursive: true });
    current = { name, root, programs: [], pages: [], services: [], deferred: [] };
    // Each test starts from an empty credential store.
    try {
      execFileSync('secret-tool', ['clear', 'service', APP_ID], { stdio: 'ignore', timeout: 10_000 });
    } catch {
      // Nothing stored.
    }
  });

  afterEach(async (ctx) => {
    const t = current;
    current = null;
    if (!t) return;
    if (ctx.task.result?.state === 'fail') {
      mkdirSync(OUT_DIR, { recursive: true });
      const started = [...t.programs, ...t.pages];
      for (const [i, p] of started.entries()) {
        const label = started.length > 1 ? `failed-${i + 1}` : 'failed';
        const shot = await p.screenshot(label).catch((e: unknown) => `no screenshot: ${String(e)}`);
        console.error(`[${p.name}] screenshot: ${shot}`);
      }
      for (const [i, p] of t.programs.entries()) {
        const file = join(OUT_DIR, `${t.name}${t.programs.length > 1 ? `-${i + 1}` : ''}-stderr.txt`);
        writeFileSync(file, p.output);
        console.error(`[${t.name}] the program's standard error (${file}), last lines:\n${p.output.slice(-6000)}`);
      }
    }
    for (const fn of t.deferred.reverse()) await Promise.resolve().then(fn).catch((e: unknown) => console.error(`after ${t.name}: ${String(e)}`));
    await Promise.all([...t.programs.map((p) => p.end()), ...t.pages.map((p) => p.end())]);
    killStartedIn(t.root);
    await Promise.all(t.services.map((s) => s.close()));
    // LYRVAN_KEEP_SESSION (scripts/with-desktop-session.sh) keeps the folders to look into.
    if (!process.env.LYRVAN_KEEP_SESSION) rmSync(t.root, { recursive: true, force: true });
  });

  const need = () => {
    if (!current) throw new Error('start the program inside a test');
    return current;
  };

  return {
    async start(options = {}) {
      const t = need();
      const service = await startFakeService({ quiet: true });
      t.services.push(service);
      options.arrange?.(service);
      const program = await Program.start(exe, t.name, join(t.root, `program-${t.programs.length + 1}`), service, options);
      t.programs.push(program);
      return program;
    },
    folder(name) {
      const dir = join(need().root, name);
      mkdirSync(dir, { recursive: true });
      return dir;
    },
    defer(fn) {
      need().deferred.push(fn);
    },
    async openPage(url) {
      const t = need();
      const page = await BrowserPage.open(url, t.name, join(t.root, `page-${t.pages.length + 1}`));
      t.pages.push(page);
      return page;
    },
  };
}

