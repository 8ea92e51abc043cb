// The local service's display-surface apps: the listings, an organisation's
// installations, and an install with the bodies it refuses.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { SAMPLE_PERSONAL_TOKEN } from './identity.mjs';
import { startFakeService, type FakeService } from './server.mjs';

let svc: FakeService;
beforeAll(async () => {
  svc = await startFakeService();
});
afterAll(() => svc.close());

const headers = { Authorization: `Bearer ${SAMPLE_PERSONAL_TOKEN}`, 'Content-Type': 'application/json' };
async function call(method: string, path: string, body?: string) {
  const res = await fetch(`${svc.url}${path}`, { method, headers, body });
  return { status: res.status, body: await res.json() };
}
const INSTALLS = '/api/orgs/org_northwind/extensions';

describe('extensions', () => {
  it('lists the apps and the sample organisation’s installed one', async () => {
    const listings = (await call('GET', '/api/exchange/listings?surface=ids')).body.listings;
    expect(listings.map((l: { slug?: string; id: string }) => l.slug ?? l.id)).toEqual(['weather-board', 'pipeline-pulse', 'standup-bot', 'okr-lens', 'focus-timer']);
    const installed = (await call('GET', INSTALLS)).body.installations;
    expect(installed.map((i: { installation: { status: string }; manifest: { slug: string } }) => [i.manifest.slug, i.installation.status])).toEqual([['weather-board', 'enabled']]);
    expect((await call('GET', '/api/orgs/org_elsewhere/extensions')).status).toBe(403);
  });

  it('installs a listing enabled, and refuses bodies it cannot read', async () => {
    for (const bad of ['{}', '{"extension_id":7}', '{"extension_id":"okr-lens","version":null}', '{"extension_id":"nope"}', 'not json']) {
      expect((await call('POST', INSTALLS, bad)).status, bad).toBe(400);
    }
    expect((await call('POST', '/api/orgs/org_elsewhere/extensions', '{"extension_id":"okr-lens"}')).status).toBe(403);
    const made = await call('POST', INSTALLS, '{"extension_id":"okr-lens","version":"3.0.0"}');
    expect(made.status).toBe(201);
    expect(made.body).toMatchObject({ installation: { status: 'enabled', version: '3.0.0' }, manifest: { id: 'ext_okr-lens', slug: 'okr-lens', name: 'OKR Lens' } });
    const slugs = (await call('GET', INSTALLS)).body.installations.map((i: { manifest: { slug: string } }) => i.manifest.slug);
    expect(slugs).toEqual(['weather-board', 'okr-lens']);
  });
});
