// The local service's Exchange: the offers of each kind, one offer's detail,
// and what it refuses.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { SAMPLE_PERSONAL_TOKEN } from './identity.mjs';
import { startFakeService, type FakeService } from './server.mjs';

let svc: FakeService;
beforeAll(async () => {
  svc = await startFakeService();
});
afterAll(() => svc.close());

const auth = { Authorization: `Bearer ${SAMPLE_PERSONAL_TOKEN}` };
async function get(path: string, headers: Record<string, string> = {}) {
  const res = await fetch(`${svc.url}/api/mobile/exchange/${path}`, { headers: { ...auth, ...headers } });
  return { status: res.status, body: await res.json() };
}

describe('exchange', () => {
  it('lists each kind in order with the cases the copies must handle', async () => {
    const pick = (items: Array<Record<string, unknown>>, ...keys: string[]) => items.map((i) => keys.map((k) => i[k]));
    const standards = (await get('standards?org=org_northwind')).body.items;
    expect(pick(standards, 'id', 'price', 'installs', 'outline')).toEqual([
      ['xs-soc2', 'Free', '1.2k', ['1. Scope', '2. Control owners', '3. Evidence log', '4. Auditor hand-off']],
      ['xs-msa', '$49', '1,340', undefined],
      ['xs-dpa', '$19', '312', undefined],
    ]);
    expect(pick((await get('templates')).body.items, 'id', 'previewVariant', 'targetFormats')).toEqual([
      ['xt-board', 'deck', 'PPTX'], ['xt-ledger', 'sheet', 'XLSX'], ['xt-plain', undefined, undefined],
    ]);
    expect(pick((await get('briefs')).body.items, 'id', 'sourceCount', 'findings')).toEqual([
      ['xb-churn', 18, ['Onboarding gaps explain a third of early churn', 'Annual plans halve churn in year one']],
      ['xb-edge', 7, undefined],
    ]);
    expect(pick((await get('designsystems')).body.items, 'id', 'installs', 'colors')).toEqual([
      ['xd-marlow', '1.2k', ['#1A1A2E', '#E94560', '#F5F5F5']], ['xd-mono', '1,340', undefined],
    ]);
  });

  it('answers one offer with the fields only its detail carries', async () => {
    expect((await get('standards/xs-msa')).body).toMatchObject({ id: 'xs-msa', price: '$49', sections: 6, outline: expect.arrayContaining(['1. Parties']) });
    expect((await get('standards/xs-dpa')).body.outline).toBeUndefined();
    expect((await get('briefs/xb-edge')).body.findings).toHaveLength(2);
    expect((await get('briefs/xb-churn')).body.findings).toHaveLength(3);
  });

  it.each([
    ['an unknown kind', 'widgets', {}, 404],
    ['an unknown offer', 'standards/xs-none', {}, 404],
    ['an organisation the user is not in, by query', 'standards?org=org_elsewhere', {}, 403],
    ['an organisation the user is not in, by query beside a good header', 'templates/xt-board?org=org_elsewhere', { 'X-Lyrvan-Active-Org': 'org_northwind' }, 403],
  ])('refuses %s', async (_name, path, headers, status) => {
    expect((await get(path, headers)).status).toBe(status);
  });

  it('serves the offers the test puts in place', async () => {
    svc.data.exchange = { standards: [{ item: { id: 'only', name: 'Only', price: 'Free', author: 'me' }, detail: { id: 'only', name: 'Only', price: 'Free', author: 'me', sections: 1 } }] };
    expect((await get('standards')).body.items.map((i: { id: string }) => i.id)).toEqual(['only']);
    expect((await get('templates')).status).toBe(404);
    delete svc.data.exchange;
    expect((await get('templates')).body.items).toHaveLength(3);
  });
});
