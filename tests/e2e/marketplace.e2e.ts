// Apps in the built page: the page, the local service and a test app on three
// loopback origins. An installed app runs in a sandboxed frame that is told
// the organisation, the user and the look on every load and reaches nothing
// of the page; the marketplace searches, sorts, installs and opens apps.
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { startExtensionApp, type ExtensionApp } from '../fake-service/extension-app.mjs';
import { extensionSamples } from '../fake-service/extension-fixtures.mjs';
import { waitFor, withProbe } from './harness';
import { TOKEN, hash, openWorkspace, text, texts, useRig, waitForText, waitForToast } from './workspace-root-helpers';

const rig = useRig();
let app: ExtensionApp;
beforeAll(async () => {
  app = await startExtensionApp();
});
afterAll(() => app?.close());
beforeEach(() => {
  rig.svc.data.extensions = extensionSamples(app.url);
  app.reports.length = 0;
  app.requests.length = 0;
});

const INSTALLS = '/api/orgs/org_northwind/extensions';
const SANDBOX = 'allow-scripts allow-forms allow-popups allow-modals allow-downloads';
type Message = { data: { lyrvan: boolean; kind: string; payload: Record<string, string> }; fromParent: boolean };
const messages = (page: string) => app.reports.filter((r) => r.kind === 'message' && r.page === page).map((r) => r.value as Message);
const reach = (page: string) => app.reports.find((r) => r.kind === 'reach' && r.page === page)?.value;
const navKeys = (page: Page) => withProbe(page, (p) => p.workspace.navKeys() as string[]);

async function countOf(page: string, n: number) {
  await waitFor(async () => messages(page).length >= n, 10_000, `${n} messages on ${page}`);
  expect(messages(page)).toHaveLength(n);
}

describe('an installed app', () => {
  it('runs sandboxed, is told org, user and theme twice on every load, and reaches nothing of the page', async () => {
    const page = await openWorkspace(rig, { route: '/home' });
    await waitFor(async () => (await navKeys(page)).includes('ext:ext_weather-board'), 10_000, 'the installed app');
    await page.clock.pauseAt((await page.evaluate(() => Date.now())) + 1000);
    const before = rig.svc.log.entries.length;
    await page.evaluate(() => (location.hash = '#/x/weather-board'));
    const frame = await page.waitForSelector('iframe.mk-frame');
    expect(await frame.getAttribute('sandbox')).toBe(SANDBOX);
    expect(await frame.getAttribute('title')).toBe('Weather Board');
    expect(await frame.getAttribute('src')).toBe(`${app.url}/app/`);

    await countOf('page one', 3);
    await page.clock.runFor(60);
    await countOf('page one', 6);
    const theme = await page.evaluate(() => {
      const cs = getComputedStyle(document.documentElement);
      return {
        theme: document.documentElement.getAttribute('data-theme'),
        accent: cs.getPropertyValue('--accent').trim(),
        accentSoft: cs.getPropertyValue('--accent-soft').trim(),
      };
    });
    const batch = [
      { lyrvan: true, kind: 'lyrvan.org', payload: { id: 'org_northwind' } },
      { lyrvan: true, kind: 'lyrvan.identity', payload: { id: 'usr_mira', subject: 'usr_mira', name: 'Mira Halden', email: expect.any(String), role: 'owner' } },
      { lyrvan: true, kind: 'lyrvan.theme', payload: theme },
    ];
    expect(messages('page one').map((m) => m.data)).toEqual([...batch, ...batch]);
    expect(messages('page one').every((m) => m.fromParent)).toBe(true);
    expect(theme.theme).toBe('dark');
    expect(theme.accent).not.toBe('');

    // Its own opaque origin: no storage, no cookies, no parent document, no bridge; the top window stays.
    expect(reach('page one')).toEqual({ origin: 'null', storage: 'refused', cookie: 'refused', parent: 'refused', bridge: 'refused', top: expect.any(String), kv: 'no handler' });
    expect(app.requests).not.toContain('/moved');
    expect(await hash(page)).toBe('#/x/weather-board');
    // The app's own messages to the page (a route, a command name) change nothing and send nothing.
    expect(rig.svc.log.entries.slice(before).map((e) => e.path)).toEqual([]);

    // A navigation inside the frame is a load of its own: twice again.
    await page.frameLocator('iframe.mk-frame').locator('#next').click();
    await countOf('page two', 3);
    await page.clock.runFor(60);
    await countOf('page two', 6);
    expect(messages('page two').map((m) => m.data)).toEqual([...batch, ...batch]);

    const everything = JSON.stringify(app.reports);
    const cookies = (await rig.browser.context.cookies()).map((c) => c.value).filter((v) => v.length > 3);
    for (const secret of [TOKEN, 'Bearer', 'plx_', ...cookies]) expect(everything).not.toContain(secret);
    expect(await hash(page)).toBe('#/x/weather-board');
    // The clock is the browser context's: the next tab needs it running.
    await page.clock.resume();
    await page.close();
  });
});

describe('Apps', () => {
  it('searches, sorts, installs with its toasts, and opens an app that never loads behind the way out', async () => {
    const page = await openWorkspace(rig, { route: '/apps' });
    await page.waitForSelector('.mk-card');
    expect(await text(page, '.mk-kicker')).toBe('Pallix IDS · Marketplace');
    expect(await texts(page, '.mk-pill')).toEqual(['All', 'Data Viz', 'Sales Ops', 'Team Rituals']);
    expect(await texts(page, '.mk-name')).toEqual(['Focus Timer', 'OKR Lens', 'Pipeline Pulse', 'Standup Bot', 'Weather Board']);
    expect(await texts(page, '.mk-price')).toEqual(['Free', '$19.50 / year', '$19.99 / month', '$20', 'Free']);
    expect(await texts(page, '.mk-vendor')).toEqual(['Quiet Hours', 'Goalpost', 'Deal Desk · In Review', 'Team Rituals', 'Northwind Labs · Verified']);
    expect(await texts(page, '.mk-action')).toEqual(['Install', 'Install', 'Install', 'Install', 'Open →']);
    await page.selectOption('.mk-sort', 'newest');
    expect(await texts(page, '.mk-name')).toEqual(['OKR Lens', 'Pipeline Pulse', 'Weather Board', 'Standup Bot', 'Focus Timer']);
    for (const [query, names] of [['radar', ['Weather Board']], ['DEAL_desk', ['Pipeline Pulse']], ['daily', ['Standup Bot']]] as const) {
      await page.fill('.mk-search input', query);
      expect(await texts(page, '.mk-name')).toEqual(names);
    }
    await page.fill('.mk-search input', 'nothing like it');
    await waitForText(page, '.mk-empty', 'No apps match your filters.');
    await page.fill('.mk-search input', '');
    await page.click('.mk-pill:has-text("Team Rituals")');
    expect(await texts(page, '.mk-name')).toEqual(['Standup Bot', 'Focus Timer']);

    // Without an organisation nothing is sent.
    await page.evaluate(() => localStorage.removeItem('lyrvan.active.org'));
    await page.click('.mk-card[data-slug="standup-bot"] .mk-action');
    await waitForToast(page, 'Pick an organization first');
    expect(rig.svc.log.count('POST', INSTALLS)).toBe(0);
    await page.evaluate(() => localStorage.setItem('lyrvan.active.org', 'org_northwind'));

    // A failed install is reported, and the installed list is read again.
    rig.svc.switches.respond({ method: 'POST', path: INSTALLS, status: 500, body: { error: 'down' }, times: 1 });
    const reads = rig.svc.log.count('GET', INSTALLS);
    await page.click('.mk-card[data-slug="focus-timer"] .mk-action');
    await waitForToast(page, "Couldn't confirm install of Focus Timer");
    await waitFor(async () => rig.svc.log.count('GET', INSTALLS) > reads, 10_000, 'the reload');

    // The install: its body, the running state, the toast, the entry after Apps and its palette command.
    const hold = rig.svc.switches.hold({ method: 'POST', path: INSTALLS, times: 1 });
    await page.click('.mk-card[data-slug="standup-bot"] .mk-action');
    await hold.arrived(1);
    const button = '.mk-card[data-slug="standup-bot"] .mk-action';
    expect(await text(page, button)).toBe('Installing…');
    expect(await page.$eval(button, (b) => (b as HTMLButtonElement).disabled)).toBe(true);
    expect(JSON.parse(rig.svc.log.last('POST', INSTALLS)!.body)).toEqual({ extension_id: 'standup-bot', version: '0.9.2' });
    hold.release();
    await waitForToast(page, 'Installed Standup Bot');
    await waitForText(page, button, 'Open →');
    const keys = await navKeys(page);
    expect(keys.slice(keys.indexOf('marketplace') + 1)).toEqual(['ext:ext_weather-board', 'ext:ext_standup-bot']);
    await page.keyboard.press('Control+k');
    await page.fill('.cmdk-input', 'Standup Bot');
    await waitFor(async () => (await texts(page, '.cmdk-item-group')).includes('Apps'), 5_000, 'the palette command');
    await page.keyboard.press('Escape');

    // The bundle never answers: after 6 s the way out, which a later load removes.
    await page.clock.pauseAt((await page.evaluate(() => Date.now())) + 1000);
    await page.click(button);
    await page.waitForSelector('iframe.mk-frame');
    expect(await hash(page)).toBe('#/x/standup-bot');
    await waitFor(async () => app.requests.includes('/stall'), 10_000, 'the bundle request');
    await page.clock.runFor(5_999);
    expect(await page.$('.mk-frame-slow')).toBeNull();
    await page.clock.runFor(1);
    await page.waitForSelector('.mk-frame-slow');
    expect(await text(page, '.mk-frame-slow b')).toBe('Standup Bot');
    expect(await text(page, '.mk-frame-slow p')).toBe("This app is taking a while to load in the embedded view. If it doesn't appear, open it in your browser.");
    const link = await page.$eval('.mk-frame-slow a', (a) => [a.textContent, a.getAttribute('href'), a.getAttribute('target'), a.getAttribute('rel')]);
    expect(link).toEqual(['Open in browser →', `${app.url}/stall`, '_blank', 'noreferrer noopener']);
    app.answerStalled();
    await page.waitForSelector('.mk-frame-slow', { state: 'detached' });
    await page.clock.resume();
    await page.close();
  });

  it('draws the cards near the view of a long marketplace and follows the scroll to its end', async () => {
    const more = Array.from({ length: 120 }, (_, i) => ({ id: `lst_zz${i}`, slug: `zz-${i}`, name: `Zz App ${String(i).padStart(3, '0')}`, description: 'One of many.' }));
    rig.svc.data.extensions.listings.push(...more);
    const page = await openWorkspace(rig, { route: '/apps' });
    await page.waitForSelector('.mk-card');
    const drawn = () => page.$$eval('.mk-card', (cards) => cards.map((c) => (c as HTMLElement).dataset.slug));
    expect((await drawn()).length).toBeLessThan(60);
    expect(await drawn()).not.toContain('zz-119');
    // The surface's scroller is whichever ancestor of the grid scrolls.
    await page.$eval('.mk-grid', (grid) => {
      for (let el = grid.parentElement; el; el = el.parentElement) {
        if (el.scrollHeight > el.clientHeight && /auto|scroll/.test(getComputedStyle(el).overflowY)) {
          el.scrollTop = el.scrollHeight;
          return;
        }
      }
      document.scrollingElement!.scrollTop = document.scrollingElement!.scrollHeight;
    });
    await page.waitForSelector('.mk-card[data-slug="zz-119"]');
    expect(await drawn()).not.toContain('zz-0');
    // Kept in the order of the sort, the last card is the last name.
    expect((await texts(page, '.mk-name')).at(-1)).toBe('Zz App 119');
    await page.close();
  });

  it('shows its notice and no app entry when the marketplace cannot be reached', async () => {
    rig.svc.switches.respond({ method: 'GET', path: '/api/exchange/listings', status: 503, body: { error: 'away' } });
    const page = await openWorkspace(rig, { route: '/apps' });
    await waitForText(page, '.mk-notice', "The IDS marketplace isn't reachable right now.");
    expect(await page.$('.mk-empty')).toBeNull();
    await waitFor(async () => rig.svc.log.count('GET', INSTALLS) >= 2, 10_000, 'both loads');
    expect((await navKeys(page)).filter((k) => k.startsWith('ext:'))).toEqual([]);
    await page.close();
  });
});
