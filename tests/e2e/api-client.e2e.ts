// The API client in the built page against the local service on another
// origin: the 401 watch, rate limits, the offline queue, rejected tokens.
import type { Page } from 'playwright-core';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { SAMPLE_PERSONAL_TOKEN } from '../fake-service/identity.mjs';
import {
  buildPage, launchBrowser, pointPageAt, servePage, startFakeService, waitFor, waitForAuthState, withProbe,
  type Browser, type FakeService, type Site,
} from './harness';

let site: Site;
let svc: FakeService;
let browser: Browser;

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
});
afterEach(() => browser?.close());

/** A page signed in with a stored token (the browser branch keeps it in local storage). */
async function signedInPage(token = SAMPLE_PERSONAL_TOKEN): Promise<Page> {
  await pointPageAt(browser.context, svc.url, {
    'lyrvan.tok.access': token,
    'lyrvan.tok.expires_at': String(Date.now() + 86_400_000),
  });
  const page = await browser.context.newPage();
  await page.goto(site.url);
  return page;
}

describe('API client in the page', () => {
  it('answers twenty concurrent 401s with exactly one extra check while it is slow', async () => {
    const page = await signedInPage();
    await waitForAuthState(page, 'authed');
    svc.switches.respond({ method: 'GET', path: '/api/mobile/notes', status: 401, body: { error: 'unauthenticated' } });
    // The check is held: every 401 arrives while it is out.
    const check = svc.switches.hold({ method: 'GET', path: '/api/mobile/me' });
    const checksBefore = svc.log.count('GET', '/api/mobile/me');
    await withProbe(page, (p) => {
      const w = window as unknown as { __statuses: Promise<number[]> };
      w.__statuses = Promise.allSettled(Array.from({ length: 20 }, () => p.api.apiGet('/api/mobile/notes'))).then((results) =>
        results.map((r: PromiseSettledResult<unknown>) => (r.status === 'rejected' ? (r.reason as { status: number }).status : 0)),
      );
      return null;
    });
    await waitFor(() => svc.log.filter('GET', '/api/mobile/notes').filter((e) => e.status === 401).length === 20 && check.pending() > 0, 15_000, 'the twenty 401s and the check');
    check.stop();
    expect(await page.evaluate(() => (window as unknown as { __statuses: Promise<number[]> }).__statuses)).toEqual(Array(20).fill(401));
    expect(svc.log.count('GET', '/api/mobile/notes')).toBe(20);
    expect(svc.log.count('GET', '/api/mobile/me') - checksBefore).toBe(1);
    expect(await withProbe(page, (p) => p.authState.authState.value)).toBe('authed');
  });

  it('rejects a POST answered 429 with Retry-After: 120 with RateLimitError of 120,000 ms', async () => {
    const page = await signedInPage();
    await waitForAuthState(page, 'authed');
    svc.switches.rateLimit('/api/mobile/notes', 120, { method: 'POST' });
    const err = await withProbe(page, async (p) => {
      try {
        await p.api.apiPost('/api/mobile/notes', { title: 'x' }, p.api.newMutationId());
        return null;
      } catch (e) {
        return { rate: e instanceof p.api.RateLimitError, name: (e as Error).name, ms: (e as { retryAfterMs: number }).retryAfterMs };
      }
    });
    expect(err).toEqual({ rate: true, name: 'RateLimitError', ms: 120_000 });
    const post = svc.log.last('POST', '/api/mobile/notes')!;
    expect(post.headers['x-lyrvan-mutation-id']).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-7[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    expect(post.headers['x-lyrvan-active-org']).toBe('org_northwind');
  });

  it('queues writes with a mutation id in IndexedDB while offline, and the queue survives a reload', async () => {
    const page = await signedInPage();
    await waitForAuthState(page, 'authed');
    await withProbe(page, () => null); // the probe module is loaded before the network goes
    await browser.context.setOffline(true);
    const outcomes = await withProbe(page, async (p) => {
      const out: string[] = [];
      const tryIt = async (f: () => Promise<unknown>) => {
        try {
          await f();
          out.push('sent');
        } catch (e) {
          out.push((e as Error).message);
        }
      };
      await tryIt(() => p.api.apiPost('/api/mobile/notes', { title: 'offline note' }, 'mid-1'));
      await tryIt(() => p.api.apiPost('/api/mobile/notes', { title: 'offline note' }, 'mid-1'));
      await tryIt(() => p.api.apiPut('/api/mobile/vault/file?path=notes/offline.md', '# Offline', undefined, 'mid-2'));
      await tryIt(() => p.api.apiPost('/api/mobile/notes', { title: 'no id' }));
      return out;
    });
    expect(outcomes.slice(0, 3)).toEqual(['offline_queued', 'offline_queued', 'offline_queued']);
    expect(outcomes[3]).not.toBe('offline_queued');
    await browser.context.setOffline(false);
    await page.reload();
    await waitForAuthState(page, 'authed');
    const records = await withProbe(page, (p) => p.offlineQueue.listOutbox());
    expect(records.map((r: { id: number; endpoint: string; payload: unknown; mutation_id: string; kind: string; attempts: number }) =>
      [r.endpoint, r.payload, r.mutation_id, r.kind, r.attempts])).toEqual([
      ['/api/mobile/notes', { title: 'offline note' }, 'mid-1', 'json', 0],
      ['/api/mobile/notes', { title: 'offline note' }, 'mid-1', 'json', 0],
      ['/api/mobile/vault/file?path=notes/offline.md', { __text: '# Offline', __ct: 'text/markdown; charset=utf-8' }, 'mid-2', 'json', 0],
    ]);
    expect(new Set(records.map((r: { id: number }) => r.id)).size).toBe(3);
    expect(svc.log.count('POST', '/api/mobile/notes')).toBe(0);
  });
});

describe('rejected tokens', () => {
  it('a stored token the service rejects opens the login screen, not a dead workspace', async () => {
    const page = await signedInPage('plx_revoked_long_ago');
    await page.locator('.login-screen').waitFor();
    expect(svc.log.last('GET', '/api/mobile/me')!.status).toBe(401);
  });

  it('pasting a token the service rejects returns to the login screen; the sample token signs in', async () => {
    await pointPageAt(browser.context, svc.url);
    const page = await browser.context.newPage();
    await page.goto(site.url);
    await page.getByRole('button', { name: 'Connect with an access token' }).click();
    await page.getByLabel('Pallix access token').fill('plx_mistyped');
    await page.getByRole('button', { name: 'Connect', exact: true }).click();
    await expect(page.locator('.login-err').textContent({ timeout: 15_000 })).resolves.toBe('The service did not accept this access token.');
    await expect(page.locator('.login-screen').isVisible()).resolves.toBe(true);
    await page.getByLabel('Pallix access token').fill(SAMPLE_PERSONAL_TOKEN);
    await page.getByRole('button', { name: 'Connect', exact: true }).click();
    await waitForAuthState(page, 'authed');
  });
});
