// The workspace shell in the built page: the splash and the login screen in
// the dark and light themes against reviewed baselines, the style sheet's sizes,
// capability gating and route resolution against the local service, and the
// command palette driven from the keyboard.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import {
  buildPage,
  launchBrowser,
  pointPageAt,
  servePage,
  startFakeService,
  waitFor,
  withProbe,
  type Browser,
  type FakeService,
  type Site,
} from './harness';
import { matchBaseline } from './workspace-screenshots';
import { extensionSamples } from '../fake-service/extension-fixtures.mjs';

const TOKEN = 'plx_local_sample_token_mira';
const FIXED_TIME = new Date('2026-03-02T09:30:00Z');

let site: Site;
let svc: FakeService & { scopes?: { set(org: string, scopes: string[] | null): unknown; reset(): unknown } };
let browser: Browser;

beforeAll(async () => {
  site = await servePage(await buildPage());
  svc = await startFakeService();
  browser = await launchBrowser();
  await pointPageAt(browser.context, svc.url);
});

afterAll(async () => {
  await browser?.close();
  await site?.close();
  await svc?.close();
});

/** A fresh tab at 1360×900 with a fixed clock, reduced motion and the stored theme. */
async function openTab(theme: string, opts: { signedIn?: boolean; holdAuth?: boolean } = {}): Promise<Page> {
  const page = await browser.context.newPage();
  await page.setViewportSize({ width: 1360, height: 900 });
  await page.emulateMedia({ reducedMotion: 'reduce' });
  await page.clock.install({ time: FIXED_TIME });
  await page.addInitScript(
    ([t, token]) => {
      localStorage.setItem('lyrvan.pallix.theme', t as string);
      if (token) {
        localStorage.setItem('lyrvan.tok.access', token as string);
        localStorage.setItem('lyrvan.tok.expires_at', String(Date.now() + 864e5));
      } else {
        localStorage.removeItem('lyrvan.tok.access');
      }
    },
    [theme, opts.signedIn ? TOKEN : ''] as const,
  );
  // Holding the session probe keeps the page on its splash.
  if (opts.holdAuth) await page.route(`${svc.url}/api/mobile/me`, () => {});
  await page.goto(site.url);
  return page;
}

async function startTheme(page: Page) {
  await withProbe(page, (p) => p.workspace.initTheme());
}

function sizes(page: Page, selector: string, props: string[]) {
  return page.evaluate(
    ([sel, names]) => {
      const el = document.querySelector(sel as string)!;
      const cs = getComputedStyle(el);
      const r = el.getBoundingClientRect();
      const out: Record<string, string | number> = { width: r.width, height: r.height, left: r.left, top: r.top };
      for (const n of names as string[]) out[n] = cs.getPropertyValue(n);
      return out;
    },
    [selector, props] as const,
  );
}

describe('splash and login screen', () => {
  for (const theme of ['dark', 'light'] as const) {
    it(`match their baselines in the ${theme} theme`, async () => {
      const splash = await openTab(theme, { holdAuth: true });
      await startTheme(splash);
      await withProbe(splash, (p) => p.workspace.showBootSplash());
      await splash.waitForSelector('.boot-splash img');
      await splash.waitForFunction(() => Array.from(document.images).every((i) => i.complete && i.naturalWidth > 0));
      expect(await splash.evaluate(() => document.documentElement.dataset.theme)).toBe(theme);
      const splashLogo = await sizes(splash, '.boot-splash img', ['border-top-left-radius', 'margin-bottom']);
      expect([splashLogo.width, splashLogo.height, splashLogo['border-top-left-radius'], splashLogo['margin-bottom']]).toEqual([48, 48, '11px', '14px']);
      const splashShot = await splash.screenshot({ animations: 'disabled', caret: 'hide' });
      await splash.close();

      const login = await openTab(theme);
      await login.waitForSelector('.login-card');
      await startTheme(login);
      await login.waitForFunction(() => Array.from(document.images).every((i) => i.complete && i.naturalWidth > 0));
      const loginShot = await login.screenshot({ animations: 'disabled', caret: 'hide' });
      await login.close();

      const failures = [
        await matchBaseline(browser.context, `workspace-splash-${theme}`, splashShot),
        await matchBaseline(browser.context, `workspace-login-${theme}`, loginShot),
      ].filter(Boolean);
      expect(failures).toEqual([]);
    });
  }

  it('lays the login card out at the style sheet sizes', async () => {
    const page = await openTab('dark');
    await page.waitForSelector('.login-card');
    await startTheme(page);
    const card = await sizes(page, '.login-card', ['padding-top', 'padding-right', 'padding-bottom', 'padding-left', 'row-gap', 'flex-direction']);
    expect(card).toMatchObject({ width: 420, 'padding-top': '40px', 'padding-right': '32px', 'padding-bottom': '40px', 'padding-left': '32px', 'row-gap': '14px', 'flex-direction': 'column' });
    expect(await sizes(page, '.login-card h1', ['font-size', 'line-height'])).toMatchObject({ 'font-size': '22px', 'line-height': '27.5px' });
    expect(await sizes(page, '.login-card .btn-primary', ['font-size', 'padding-top', 'padding-left', 'font-weight', 'border-top-left-radius'])).toMatchObject({
      width: 356, 'font-size': '15px', 'padding-top': '12px', 'padding-left': '20px', 'font-weight': '600', 'border-top-left-radius': '8px',
    });
    expect(await sizes(page, '.login-brand', ['font-size', 'font-weight', 'letter-spacing', 'color'])).toMatchObject({
      'font-size': '22px', 'font-weight': '800', 'letter-spacing': '0.88px', color: 'rgb(0, 235, 255)',
    });
    expect(await sizes(page, '.login-foot', ['font-size', 'margin-top'])).toMatchObject({ 'font-size': '12px', 'margin-top': '8px' });
    const logo = await sizes(page, '.login-card img', ['border-top-left-radius']);
    expect([logo.width, logo.height]).toEqual([56, 56]);
    // The card is centred in the window.
    expect(card.left).toBe((1360 - 420) / 2);
    await page.setViewportSize({ width: 400, height: 800 });
    expect((await sizes(page, '.login-card', [])).width).toBe(360);
    await page.close();
  });
});

describe('style sheet in the browser', () => {
  it('gives the shared kit its sizes, draws hairlines in the theme colour and stills motion when asked', async () => {
    const page = await openTab('dark');
    await page.waitForSelector('.login-card');
    await startTheme(page);
    const got = await page.evaluate(() => {
      const probe = document.createElement('div');
      probe.innerHTML = `
        <div class="surface" id="surface"></div>
        <div class="w3-panehead" id="panehead"><h3>Pane</h3></div>
        <button class="w3-btn" id="btn">Go</button>
        <button class="w3-btn w3-btn--sm" id="btnsm">Go</button>
        <input class="w3-input" id="input">
        <div class="w3-search" id="search"></div>
        <div class="w3-chip" id="chip">chip</div>
        <span class="w3-spin" id="spin"></span>
        <div class="w3-toast" id="toast">saved</div>
        <span class="tag" id="tag">tag</span>
        <div class="w3-card" id="card"></div>
        <div id="pop" style="animation: lyvdPop .16s ease">pop</div>`;
      document.body.appendChild(probe);
      const cs = (id: string) => getComputedStyle(document.getElementById(id)!);
      const pick = (id: string, props: string[]) => Object.fromEntries(props.map((p) => [p, cs(id).getPropertyValue(p)]));
      return {
        surface: pick('surface', ['padding-top', 'padding-left', 'max-width']),
        panehead: pick('panehead', ['min-height', 'padding-top', 'padding-left', 'column-gap']),
        paneheading: getComputedStyle(document.querySelector('#panehead h3')!).getPropertyValue('font-size'),
        btn: pick('btn', ['padding-top', 'padding-left', 'font-size', 'font-weight', 'border-top-left-radius']),
        btnsm: pick('btnsm', ['padding-top', 'padding-left', 'font-size']),
        input: pick('input', ['padding-top', 'padding-left', 'font-size', 'border-top-left-radius']),
        search: pick('search', ['min-width']),
        chip: pick('chip', ['padding-top', 'padding-left', 'border-top-left-radius', 'font-size']),
        spin: pick('spin', ['width', 'height', 'border-top-width']),
        toast: pick('toast', ['bottom', 'z-index', 'border-top-left-radius', 'position']),
        tag: pick('tag', ['padding-top', 'padding-left', 'font-size']),
        card: pick('card', ['border-top-width', 'border-top-style', 'border-top-color']),
        hair: getComputedStyle(document.documentElement).getPropertyValue('--hair'),
        pop: pick('pop', ['animation-name']),
        spinMotion: pick('spin', ['animation-duration']),
      };
    });
    expect(got).toEqual({
      surface: { 'padding-top': '32px', 'padding-left': '40px', 'max-width': '1200px' },
      panehead: { 'min-height': '44px', 'padding-top': '10px', 'padding-left': '12px', 'column-gap': '8px' },
      paneheading: '13px',
      btn: { 'padding-top': '8px', 'padding-left': '14px', 'font-size': '13.5px', 'font-weight': '600', 'border-top-left-radius': '8px' },
      btnsm: { 'padding-top': '5px', 'padding-left': '9px', 'font-size': '12px' },
      input: { 'padding-top': '8px', 'padding-left': '10px', 'font-size': '14px', 'border-top-left-radius': '8px' },
      search: { 'min-width': '180px' },
      chip: { 'padding-top': '5px', 'padding-left': '12px', 'border-top-left-radius': '999px', 'font-size': '12.5px' },
      spin: { width: '12px', height: '12px', 'border-top-width': '2px' },
      toast: { bottom: '24px', 'z-index': '900', 'border-top-left-radius': '10px', position: 'fixed' },
      tag: { 'padding-top': '2px', 'padding-left': '8px', 'font-size': '12px' },
      card: { 'border-top-width': '1px', 'border-top-style': 'solid', 'border-top-color': 'rgba(255, 255, 255, 0.1)' },
      hair: 'rgba(255,255,255,0.10)',
      // Reduced motion: inline animations are removed, the rest run in no time.
      pop: { 'animation-name': 'none' },
      spinMotion: { 'animation-duration': '1e-06s' },
    });
    await page.close();
  });
});

describe('capability gating against the local service', () => {
  // No app installed, so the entries are the surfaces' alone (an installed
  // app's entry arrives with its own request, whenever that answers).
  beforeAll(() => {
    svc.data.extensions = { ...extensionSamples(), installations: {} };
  });

  async function signedInTab() {
    const page = await openTab('dark', { signedIn: true });
    await waitFor(() => page.evaluate(() => !!document.querySelector('.plx-signed-in, main')), 15_000, 'the signed-in view');
    return page;
  }

  const gate = (page: Page) =>
    withProbe(page, async (p) => {
      await p.workspace.loadGrantedScopes();
      return p.workspace.navKeys();
    });
  const shownAt = (page: Page, route: string) =>
    withProbe(page, (p, r) => p.workspace.showRoute(r), route);

  it('leaves home, search, notes and research for the notes scope alone, and shows Home for a gated route', async () => {
    svc.scopes!.set('org_northwind', ['pallix.notes.use']);
    const page = await signedInTab();
    expect(await gate(page)).toEqual(['home', 'search', 'notes', 'research']);
    expect(svc.log.count('GET', '/api/orgs/org_northwind/me/scopes')).toBeGreaterThan(0);
    expect(await shownAt(page, '/plan')).toEqual({ key: 'home', label: 'Home' });
    expect(await shownAt(page, '/notes')).toEqual({ key: 'notes', label: 'Notes' });
    await page.close();
  });

  it.each([
    ['an empty scope list', () => svc.scopes!.set('org_northwind', [])],
    ['a failing scope request', () => svc.switches.respond({ path: '/api/orgs/org_northwind/me/scopes', status: 500, body: 'down' })],
  ])('shows every entry after %s, and resolves routes exactly', async (_, arrange) => {
    svc.scopes!.reset();
    svc.switches.reset();
    arrange();
    const page = await signedInTab();
    expect(await gate(page)).toHaveLength(14);
    expect(await shownAt(page, '/plan')).toEqual({ key: 'plan', label: 'Plan' });
    expect(await shownAt(page, '/Plan')).toEqual({ key: 'home', label: 'Home' });
    expect(await shownAt(page, '/plan/')).toEqual({ key: 'plan', label: 'Plan' });
    expect(await shownAt(page, '/plan?x=1')).toEqual({ key: 'plan', label: 'Plan' });
    expect((await shownAt(page, '/sessions')).key).toBe('memory');
    svc.switches.reset();
    await page.close();
  });
});

describe('command palette', () => {
  it('opens with Ctrl+K, ranks commands before vault files, runs the top row and gives the focus back', async () => {
    svc.scopes!.reset();
    const page = await openTab('dark', { signedIn: true });
    await waitFor(() => page.evaluate(() => !!document.querySelector('main')), 15_000, 'the signed-in view');
    await startTheme(page);
    await withProbe(page, (p) => p.workspace.mountPalette());
    await page.evaluate(() => {
      const field = document.createElement('input');
      field.id = 'before';
      document.body.appendChild(field);
      field.focus();
    });

    await page.keyboard.press('Control+k');
    await page.waitForSelector('.cmdk-input:focus');
    const box = await sizes(page, '.cmdk', ['border-top-left-radius', 'background-color']);
    expect([box.width, box.left, box.top, box['border-top-left-radius']]).toEqual([640, 360, 108, '12px']);
    expect(await sizes(page, '.cmdk-backdrop', ['z-index', 'background-color'])).toMatchObject({ 'z-index': '1000', 'background-color': 'rgba(0, 0, 0, 0.5)' });
    expect(await sizes(page, '.cmdk-list', ['max-height', 'padding-top'])).toMatchObject({ 'max-height': '450px', 'padding-top': '6px' });

    await page.keyboard.type('m');
    expect(await withProbe(page, (p) => p.workspace.paletteRowTypes())).not.toContain('file');
    await page.keyboard.type('e');
    // The vault crawl runs in the background, its files arriving in batches: the
    // rows are read once it has ended (a guard, not a measure: a busy machine is slow).
    await waitFor(() => withProbe(page, (p) => p.workspace.vaultIndexed()), 90_000, 'the end of the vault crawl');
    await page.waitForFunction(() => document.querySelector('.cmdk-item.is-first-file .cmdk-item-group')?.textContent?.startsWith('Vault · '));
    const titles = await page.$$eval('.cmdk-item-title', (els) => els.map((e) => e.textContent));
    expect(titles).toEqual([
      'Search everywhere for “me”',
      'Memory', 'Meetings', 'Start a meeting', 'Home', 'Documents',
      'Theme · dark', 'Theme · light', 'Accent · lime', 'Theme · pastel', 'Theme · natural', 'Accent · amber',
      'mtg_atlas_weekly.md', 'welcome.md',
      // The documents' registry matches by its path ("documents").
      '.seeded', 'brief-team-size-themes.json', 'rb-mk5a9c00-1b7k2q.json', 'rb-mk5a9c00-1b7k2q.md',
    ]);
    expect(await page.$eval('.cmdk-item.is-first-file .cmdk-item-group', (e) => e.textContent)).toBe('Vault · 6');
    expect(await page.$$eval('.cmdk-item-folder', (els) => els.map((e) => e.textContent))).toEqual(['meetings', 'notes', ...Array(4).fill('documents/registry/briefs')]);
    expect(await sizes(page, '.cmdk-item', ['padding-top', 'padding-left', 'border-top-left-radius'])).toMatchObject({
      'padding-top': '9px', 'padding-left': '10px', 'border-top-left-radius': '8px',
    });

    await page.keyboard.press('Enter');
    await page.waitForSelector('.cmdk', { state: 'detached' });
    expect(await page.evaluate(() => location.hash)).toBe('#/search?q=me');
    // The palette gives the focus back; the Search surface it opened then takes it into its field.
    await page.waitForFunction(() => document.activeElement?.getAttribute('aria-label') === 'Search' && document.activeElement.tagName === 'INPUT');
    await page.focus('#before');

    await page.keyboard.press('Meta+k');
    await page.waitForSelector('.cmdk-input:focus');
    await page.keyboard.press('Escape');
    await page.waitForSelector('.cmdk', { state: 'detached' });
    expect(await page.evaluate(() => document.activeElement?.id)).toBe('before');

    await page.setViewportSize({ width: 600, height: 700 });
    await page.keyboard.press('Control+k');
    await page.waitForSelector('.cmdk');
    expect((await sizes(page, '.cmdk', [])).width).toBeCloseTo(552, 0);
    await page.close();
  });
});
