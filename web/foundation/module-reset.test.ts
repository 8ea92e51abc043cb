// @vitest-environment jsdom
// What one test sets going by itself ends with that test. The tests of this
// file run in order on one fake clock that outlives each of them, so a probe
// timer left by the first would fire in the second.
import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { installDeferredFetch, type DeferredFetch } from '../plan/testing/deferred-fetch';

let net: DeferredFetch;

beforeAll(() => {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval'] });
});
afterAll(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});
beforeEach(() => {
  localStorage.clear();
  localStorage.setItem('lyrvan.api.base', 'https://svc.example.com');
  localStorage.setItem('lyrvan.tok.access', 'tok');
  localStorage.setItem('lyrvan.tok.expires_at', String(Date.now() + 3_600_000));
  net = installDeferredFetch();
});

/** Lets promise reactions run without moving the fake clock. */
async function drain(): Promise<void> {
  for (let i = 0; i < 20; i++) await Promise.resolve();
}

describe('a later test sees only its own requests', () => {
  it('a 5xx puts the service out of reach, which starts the reach probe', async () => {
    vi.resetModules();
    await import('./orgs'); // wires the probe ("/api/mobile/me")
    const api = await import('./api');
    const reach = await import('./service-reach');
    const answer = api.apiGet('/api/mobile/projects').catch(() => 'failed');
    await drain();
    net.requests[0].answer(503, 'down');
    expect(await answer).toBe('failed');
    expect(reach.serviceReachable.value).toBe(false);
    // The probe is due in two seconds: this test ends first.
  });

  it('after it, no probe, retry or wake listener of the earlier test sends anything', async () => {
    vi.resetModules();
    const reach = await import('./service-reach');
    expect(reach.serviceReachable.value).toBe(true);
    await vi.advanceTimersByTimeAsync(120_000);
    window.dispatchEvent(new Event('online'));
    window.dispatchEvent(new Event('focus'));
    await drain();
    expect(net.requests.map((r) => `${r.method} ${r.url}`)).toEqual([]);
  });

  let earlier: DeferredFetch;
  let toastModule: typeof import('./toast');

  it('a toast or a vault walk of one test does not reach into the next', async () => {
    vi.resetModules();
    toastModule = await import('./toast');
    const index = await import('./vault-index');
    toastModule.toast('Saved');
    void index.indexVault();
    await drain();
    expect(net.requests.map((r) => r.path)).toEqual(['/api/mobile/vault/tree']);
    expect(toastModule.toastText.value).toBe('Saved');
    earlier = net; // the walk's first listing is still out when the test ends
  });

  it('the walk sends no further listing once its test has ended, and the toast is gone', async () => {
    expect(toastModule.toastText.value).toBe('');
    earlier.requests[0].answer(200, { nodes: [{ path: 'notes', name: 'notes', is_dir: true }] });
    await drain();
    await vi.advanceTimersByTimeAsync(10_000);
    expect([...earlier.requests, ...net.requests].map((r) => r.url)).toHaveLength(1);
  });
});
