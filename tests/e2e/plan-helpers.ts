// Shared set-up of the Plan browser tests: the built page against the local
// service in Chromium with the "en-US" locale (contexts of other time zones on
// request), a plan fixture whose tasks are real checklist lines of a note, and
// readings of what the List and the drawer show.
import { chromium, type Browser as PwBrowser, type BrowserContext, type Page } from 'playwright-core';
import { afterAll, afterEach, beforeAll, beforeEach } from 'vitest';
import { buildPage, CHROMIUM, CHROMIUM_ARGS, pointPageAt, servePage, startFakeService, waitFor, type FakeService, type Site } from './harness';
import { openWorkspace, type Rig, type TabOptions } from './workspace-root-helpers';
export { waitForToast } from './workspace-root-helpers';

export const FIXTURE_NOTE = 'notes/plan-fixture.md';

export interface PlanRig extends Rig {
  /** A rig over a fresh context with other options (a time zone), closed with the file's rig. */
  withContext(options: { timezoneId?: string }): Promise<Rig>;
}

async function contextFor(browser: PwBrowser, svc: FakeService, options: { timezoneId?: string } = {}): Promise<BrowserContext> {
  const context = await browser.newContext({ locale: 'en-US', viewport: { width: 1360, height: 900 }, ...options });
  await pointPageAt(context, svc.url);
  return context;
}

/** One browser for the test file; the service's switches, log and plan are reset before each test. */
export function usePlanRig(): PlanRig {
  const rig = {} as PlanRig;
  let browser: PwBrowser;
  let site: Site;
  let svc: FakeService;
  const extra: BrowserContext[] = [];
  beforeAll(async () => {
    site = await servePage(await buildPage());
    svc = await startFakeService();
    browser = await chromium.launch({ executablePath: CHROMIUM, headless: true, args: CHROMIUM_ARGS });
    const context = await contextFor(browser, svc);
    Object.assign(rig, {
      site,
      svc,
      browser: { context, close: () => context.close() },
      close: async () => {
        await browser?.close();
        await site?.close();
        await svc?.close();
      },
      async withContext(options: { timezoneId?: string }) {
        const ctx = await contextFor(browser, svc, options);
        extra.push(ctx);
        return { site, svc, browser: { context: ctx, close: () => ctx.close() }, close: () => ctx.close() };
      },
    });
  });
  afterAll(() => rig.close?.());
  // A test that failed half-way leaves its tab open; its late requests must not reach the next test.
  afterEach(async () => {
    for (const ctx of [rig.browser.context, ...extra.splice(0)]) for (const page of ctx.pages()) await page.close().catch(() => {});
  });
  beforeEach(() => {
    svc.switches.reset();
    svc.log.clear();
  });
  return rig;
}

export interface FixtureItem {
  id: string;
  title: string;
  type?: 'task' | 'feature' | 'risk';
  checked?: boolean;
  scope?: string;
  project?: string;
  meta?: Record<string, unknown>;
  risk?: Record<string, unknown>;
}

/**
 * Puts a plan into the service: tasks become checklist lines of one note
 * (their `source` and `line`), features and risks have none. Defaults: type
 * "task", scope "project" of "Atlas launch".
 */
export function setPlan(svc: FakeService, items: FixtureItem[]): Array<Record<string, unknown>> {
  const lines = ['# Plan fixture', ''];
  const plan = items.map((it) => {
    const type = it.type ?? 'task';
    const scope = it.scope ?? 'project';
    const base: Record<string, unknown> = {
      id: it.id, type, title: it.title, checked: !!it.checked, scope, section: '', source: '', line: 0,
      meta: it.meta ?? {},
    };
    if (scope === 'project') base.project = it.project ?? 'Atlas launch';
    if (it.risk) base.risk = it.risk;
    if (type === 'task') {
      lines.push(`- [${it.checked ? 'x' : ' '}] ${it.title}`);
      Object.assign(base, { source: FIXTURE_NOTE, line: lines.length, section: 'Plan fixture' });
    }
    return base;
  });
  lines.push('');
  svc.data.vault.org_northwind[FIXTURE_NOTE] = { content: Buffer.from(lines.join('\n'), 'utf8'), modified: new Date().toISOString() };
  svc.data.plan.org_northwind = plan;
  return plan;
}

/** The Plan screen with its rows drawn (or its empty state, with `rows: false`). */
export async function planPage(rig: Rig, opts: TabOptions & { rows?: boolean } = {}): Promise<Page> {
  const page = await openWorkspace(rig, { route: '/plan', ...opts });
  await page.waitForSelector(opts.rows === false ? '.ps-body' : '.pl-row', { timeout: 15_000 });
  return page;
}

export const rowTitles = (page: Page) => page.$$eval('.pl-row .pl-title', (els) => els.map((e) => e.textContent));
export const sectionLabels = (page: Page) => page.$$eval('.pl-group .pl-label', (els) => els.map((e) => e.textContent));
export const focusedTitles = (page: Page) => page.$$eval('.pl-row.is-focused .pl-title', (els) => els.map((e) => e.textContent));
export const row = (page: Page, title: string) => page.locator('.pl-row', { has: page.locator('.pl-title', { hasText: title }) });

/** The JSON bodies of the logged requests of a method and path. */
export function bodies(svc: FakeService, method: string, path: string): any[] { // eslint-disable-line @typescript-eslint/no-explicit-any
  return svc.log.filter(method, path).map((e) => JSON.parse(e.body || 'null'));
}

/** Waits until the service has answered `n` requests of a method and path. */
export async function answered(svc: FakeService, method: string, path: string, n: number): Promise<void> {
  await waitFor(() => svc.log.filter(method, path).filter((e) => e.answeredAt !== undefined).length >= n, 10_000, `${n} answered ${method} ${path}`);
}
