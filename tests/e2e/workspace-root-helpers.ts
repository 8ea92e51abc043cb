// Shared set-up of the workspace browser tests: the built page against the
// local service, a signed-in tab at 1360×900 with a fixed clock and reduced
// motion, and measurements of what it draws.
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, beforeEach } from 'vitest';
import {
  buildPage,
  launchBrowser,
  pointPageAt,
  servePage,
  startFakeService,
  waitFor,
  type Browser,
  type FakeService,
  type Site,
} from './harness';

export const TOKEN = 'plx_local_sample_token_mira';

export interface Rig {
  site: Site;
  svc: FakeService;
  browser: Browser;
  close(): Promise<void>;
}

export interface RigOptions {
  /** Further Chromium flags (fake capture devices, for instance). */
  browserArgs?: string[];
}

export async function startRig(options: RigOptions = {}): Promise<Rig> {
  const site = await servePage(await buildPage());
  const svc = await startFakeService();
  const browser = await launchBrowser(options.browserArgs);
  await pointPageAt(browser.context, svc.url);
  return {
    site,
    svc,
    browser,
    close: async () => {
      await browser?.close();
      await site?.close();
      await svc?.close();
    },
  };
}

/**
 * One rig for a test file: started before its tests, closed after them, with
 * the service's switches and request log reset before each test. The object
 * is filled in once the rig is up.
 */
export function useRig(options: RigOptions | (() => RigOptions) = {}): Rig {
  const rig = {} as Rig;
  beforeAll(async () => {
    Object.assign(rig, await startRig(typeof options === 'function' ? options() : options));
  });
  afterAll(() => rig.close?.());
  beforeEach(() => {
    rig.svc.switches.reset();
    rig.svc.log.clear();
  });
  return rig;
}

export interface TabOptions {
  theme?: string;
  route?: string;
  /** Local clock time ("2026-03-02T11:59:00", no zone: the machine's own). */
  time?: string;
  storage?: Record<string, string>;
  /** Runs in every document before the page script (fakes of browser services). */
  init?: () => void;
  /** False: the page keeps the real clock (and real animation frames). */
  clock?: boolean;
}

/** A signed-in tab showing the workspace. */
export async function openWorkspace(rig: Rig, opts: TabOptions = {}): Promise<Page> {
  const page = await rig.browser.context.newPage();
  await page.setViewportSize({ width: 1360, height: 900 });
  await page.emulateMedia({ reducedMotion: 'reduce' });
  if (opts.clock !== false) await page.clock.install({ time: new Date(opts.time ?? '2026-03-02T09:30:00') });
  await page.addInitScript(
    ([theme, token, storage]) => {
      if (window !== window.top) return;
      if (!sessionStorage.getItem('lyrvan.test.started')) {
        sessionStorage.setItem('lyrvan.test.started', '1');
        // Each tab starts from a clean profile: what earlier tabs stored (model,
        // text size, recent items, trail) is dropped; the service settings stay.
        const keep = new Set(['lyrvan.api.base', 'lyrvan.idp', 'lyrvan.console']);
        for (const k of Object.keys(localStorage)) if ((k.startsWith('lyrvan.') || k === 'lyrvan-accent') && !keep.has(k)) localStorage.removeItem(k);
        localStorage.setItem('lyrvan.pallix.theme', theme as string);
        localStorage.setItem('lyrvan.active.org', 'org_northwind');
        for (const [k, v] of Object.entries(storage as Record<string, string>)) localStorage.setItem(k, v);
      }
      localStorage.setItem('lyrvan.tok.access', token as string);
      localStorage.setItem('lyrvan.tok.expires_at', String(Date.now() + 864e5));
    },
    [opts.theme ?? 'dark', TOKEN, opts.storage ?? {}] as const,
  );
  // Every toast text the tab shows, in order: a toast lives 2.4 s of real
  // time, so a busy machine may let one come and go between two looks.
  await page.addInitScript(() => {
    if (window !== window.top) return;
    const seen: string[] = [];
    let showing = '';
    (window as unknown as { __toastsSeen: string[] }).__toastsSeen = seen;
    new MutationObserver(() => {
      const now = document.querySelector('.plx-toast')?.textContent?.trim() ?? '';
      if (now !== showing && now) seen.push(now);
      showing = now;
    }).observe(document, { subtree: true, childList: true, characterData: true });
  });
  if (opts.init) await page.addInitScript(opts.init);
  await page.goto(rig.site.url + '#' + (opts.route ?? '/home'));
  // A guard against a page that never comes up, not a measure: a loaded two-core machine is slow.
  await page.waitForSelector('.plx-shell .plx-topbar', { timeout: 60_000 });
  return page;
}

export type Box = { width: number; height: number; left: number; top: number; right: number; bottom: number } & Record<string, string | number>;

/** The box of the first element matching `selector` and the computed values of `props`. */
export function measure(page: Page, selector: string, props: string[] = []): Promise<Box> {
  return page.evaluate(
    ([sel, names]) => {
      const el = document.querySelector(sel as string);
      if (!el) throw new Error(`nothing matches ${sel}`);
      const cs = getComputedStyle(el);
      const r = el.getBoundingClientRect();
      const out: Record<string, string | number> = { width: r.width, height: r.height, left: r.left, top: r.top, right: r.right, bottom: r.bottom };
      for (const n of names as string[]) out[n] = cs.getPropertyValue(n);
      return out as Box;
    },
    [selector, props] as const,
  );
}

export const texts = (page: Page, selector: string) => page.$$eval(selector, (els) => els.map((e) => (e.textContent ?? '').trim()));
export const text = (page: Page, selector: string) => page.$eval(selector, (e) => (e.textContent ?? '').trim());
export const hash = (page: Page) => page.evaluate(() => location.hash);

export async function waitForText(page: Page, selector: string, wanted: string | RegExp, timeoutMs = 10_000): Promise<void> {
  await waitFor(
    async () => {
      const t = await page.$eval(selector, (e) => (e.textContent ?? '').trim()).catch(() => null);
      return t !== null && (typeof wanted === 'string' ? t === wanted : wanted.test(t));
    },
    timeoutMs,
    `${selector} to read ${wanted}`,
  );
}

/** The bodies of the chat requests the service received, as sent. */
export const chatBodies = (svc: FakeService) => svc.log.filter('POST', '/api/desktop/chat').map((e) => e.body);

/** Waits for the global toast to read `wanted`: showing now, or shown since the last toast waited for. */
export async function waitForToast(page: Page, wanted: string): Promise<void> {
  // Showing now, or shown since the last toast this waited for (see openWorkspace).
  const shown = () =>
    page.evaluate((w) => {
      const win = window as unknown as { __toastsSeen?: string[]; __toastsRead?: number };
      const seen = win.__toastsSeen ?? [];
      const from = win.__toastsRead ?? 0;
      const showing = document.querySelector('.plx-toast')?.textContent?.trim() === w;
      const at = showing ? seen.lastIndexOf(w) : seen.indexOf(w, from);
      if (!showing && at < 0) return false;
      win.__toastsRead = Math.max(from, at + 1);
      return true;
    }, wanted);
  // A guard against a toast that never comes, not a measure.
  await waitFor(() => shown().catch(() => false), 30_000, `the toast "${wanted}"`);
}
