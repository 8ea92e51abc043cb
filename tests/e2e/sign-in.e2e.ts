// Sign-in against the local service, page and service on different origins:
// the desktop branch through PKCE with a fake shell bridge, the browser branch
// through the console's cookie.
import { randomBytes } from 'node:crypto';
import type { Page } from 'playwright-core';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import {
  buildPage, followAuthorize, installFakeShell, launchBrowser, localStorageOf, pointPageAt, servePage,
  startFakeService, waitFor, waitForAuthState, withProbe, type Browser, type FakeService, type FakeShell, type Site,
} from './harness';

let site: Site;
let svc: FakeService;
let browser: Browser;
let consoleLines: string[];

beforeAll(async () => {
  site = await servePage(await buildPage());
  svc = await startFakeService({ pageOrigins: [new URL(site.url).origin] });
});
afterAll(async () => {
  await site?.close();
  await svc?.close();
});
beforeEach(async () => {
  svc.log.clear();
  svc.switches.reset();
  browser = await launchBrowser();
  await pointPageAt(browser.context, svc.url);
  consoleLines = [];
});
afterEach(() => browser?.close());

async function open(): Promise<Page> {
  const page = await browser.context.newPage();
  page.on('console', (m) => consoleLines.push(m.text()));
  await page.goto(site.url);
  return page;
}

const tokenPosts = () => svc.log.filter('POST', '/oauth2/token');

describe('desktop branch', () => {
  let shell: FakeShell;
  beforeEach(async () => {
    shell = await installFakeShell(browser.context);
  });

  async function startSignIn(page: Page): Promise<string> {
    await page.getByRole('button', { name: 'Sign in with Lyrvan' }).click();
    const authorize = await shell.waitForOpened((u) => u.startsWith(`${svc.url}/oauth2/authorize?`));
    return followAuthorize(authorize);
  }

  it('signs in through PKCE, keeps the tokens in the credential store only, and a reload sends no second exchange', async () => {
    const page = await open();
    await page.locator('.login-screen').waitFor();
    const callback = await startSignIn(page);
    expect(shell.kv.has('lyrvan.pkce.verifier')).toBe(true);
    const before = Date.now();
    await shell.deliverDeepLink(callback);
    await waitForAuthState(page, 'authed');
    expect(await withProbe(page, (p) => p.orgs.currentUser.value.name)).toBe('Mira Halden');

    expect(tokenPosts()).toHaveLength(1);
    const sent = new URLSearchParams(tokenPosts()[0].body);
    expect([...sent.keys()]).toEqual(['grant_type', 'code', 'code_verifier', 'client_id', 'redirect_uri']);
    expect(tokenPosts()[0].headers.cookie).toBeUndefined();
    const access = shell.kv.get('lyrvan.tok.access')!;
    expect(svc.identity.access.has(access)).toBe(true);
    expect(shell.kv.get('lyrvan.tok.refresh')).toMatch(/^rt_/);
    const expiry = Number(shell.kv.get('lyrvan.tok.expires_at'));
    expect(expiry).toBeGreaterThanOrEqual(before + 3_600_000 - 5_000);
    expect(expiry).toBeLessThanOrEqual(Date.now() + 3_600_000);
    expect(JSON.parse(shell.kv.get('lyrvan.tok.identity')!)).toEqual({ user_id: 'usr_mira', org_ids: ['org_northwind', 'org_fernhill'] });
    expect(shell.kv.has('lyrvan.pkce.verifier') || shell.kv.has('lyrvan.pkce.state')).toBe(false);
    expect(Object.keys(await localStorageOf(page)).filter((k) => /^lyrvan\.(tok|pkce)\./.test(k))).toEqual([]);
    expect(svc.log.last('GET', '/api/mobile/me')!.headers.authorization).toBe(`Bearer ${access}`);

    // The shell still holds the used callback as its current deep link.
    consoleLines = [];
    await page.reload();
    await waitForAuthState(page, 'authed');
    await waitFor(() => consoleLines.some((l) => l.includes('login callback failed')), 10_000, 'the replayed callback to be refused');
    expect(consoleLines.join('\n')).toContain('oidc state mismatch');
    expect(tokenPosts()).toHaveLength(1);
  });

  it('stays on the login screen when the service refuses the verifier', async () => {
    const page = await open();
    const callback = await startSignIn(page);
    shell.kv.set('lyrvan.pkce.verifier', randomBytes(48).toString('base64url'));
    await shell.deliverDeepLink(callback);
    await waitFor(() => consoleLines.some((l) => l.includes('login callback failed')), 10_000, 'the exchange to fail');
    expect(consoleLines.join('\n')).toContain('token exchange failed: 400');
    expect(tokenPosts().map((e) => e.status)).toEqual([400]);
    expect(shell.kv.has('lyrvan.tok.access')).toBe(false);
    await expect(page.locator('.login-screen').isVisible()).resolves.toBe(true);
  });

  it('shows the shell\'s reason when no browser can be opened, and lets the user try again', async () => {
    const reason = 'could not open the address: no program to open it is set up (xdg-open ended with status 3)';
    shell.override = (cmd) => {
      if (cmd === 'plugin:shell|open') throw reason;
      return undefined;
    };
    const page = await open();
    await page.getByRole('button', { name: 'Sign in with Lyrvan' }).click();
    await page.locator('.login-err').waitFor();
    expect(await page.locator('.login-err').textContent()).toBe(reason);
    await expect(page.getByRole('button', { name: 'Sign in with Lyrvan' }).isEnabled()).resolves.toBe(true);
  });

  it('refuses a callback with another state before any exchange', async () => {
    const page = await open();
    const callback = new URL(await startSignIn(page));
    callback.searchParams.set('state', 'forged-state');
    await shell.deliverDeepLink(callback.toString());
    await waitFor(() => consoleLines.some((l) => l.includes('login callback failed')), 10_000, 'the callback to be refused');
    expect(consoleLines.join('\n')).toContain('oidc state mismatch');
    expect(tokenPosts()).toHaveLength(0);
    expect(shell.kv.has('lyrvan.tok.access')).toBe(false);
    await expect(page.locator('.login-screen').isVisible()).resolves.toBe(true);
  });
});

describe('browser branch', () => {
  it('signs in through the console cookie and "I\'ve signed in — continue"', async () => {
    const page = await open();
    const popup = browser.context.waitForEvent('page');
    await page.getByRole('button', { name: 'Sign in with Lyrvan' }).click();
    const consolePage = await popup;
    await consolePage.waitForLoadState();
    expect(consolePage.url()).toBe(`${svc.url}/console`);
    await expect(consolePage.locator('#signed-in').textContent()).resolves.toContain('Mira Halden');
    await page.getByRole('button', { name: "I've signed in — continue" }).click();
    await waitForAuthState(page, 'authed');
    const checks = svc.log.filter('GET', '/api/mobile/me');
    expect(checks.at(-1)!.via).toBe('cookie');
    expect(checks.at(-1)!.headers.authorization).toBeUndefined();
    expect(checks.at(-1)!.origin).toBe(new URL(site.url).origin);
  });
});
