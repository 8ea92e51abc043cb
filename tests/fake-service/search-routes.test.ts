// The local service's search over its vault, graph, plan, sessions and model
// registry, and its folder deletion.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { SAMPLE_PERSONAL_TOKEN } from './identity.mjs';
import { startFakeService, type FakeService } from './server.mjs';

let svc: FakeService;
beforeAll(async () => {
  svc = await startFakeService();
});
afterAll(() => svc.close());

const auth = { Authorization: `Bearer ${SAMPLE_PERSONAL_TOKEN}` };
async function search(q: string, extra = '') {
  const res = await fetch(`${svc.url}/api/mobile/search?q=${encodeURIComponent(q)}${extra}`, { headers: auth });
  return { status: res.status, body: await res.json() };
}
const hits = async (q: string, extra = '') =>
  (await search(q, extra)).body.results.map((r: { kind: string; title: string; ids: string }) => `${r.kind}:${r.ids}:${r.title}`);

describe('search', () => {
  it('matches every word in the vault, the plan, the sessions and the graph, with groups and the time', async () => {
    const { status, body } = await search('checklist');
    expect(status).toBe(200);
    expect(body.took_ms).toBe(40);
    expect(body.results.map((r: { title: string; ids: string }) => [r.ids, r.title]).sort()).toEqual([
      ['Notes', 'Atlas launch plan'],
      ['Notes', 'Atlas launch — kickoff'],
      ['Plan', 'Write the onboarding checklist'],
      ['Sessions', 'Drafted the onboarding checklist'],
      ['Sessions', 'Session summary — onboarding checklist'],
    ]);
    const kickoff = body.results.find((r: { path: string }) => r.path === 'notes/atlas/kickoff.md');
    expect(kickoff.snippet).toContain('onboarding checklist');
    expect(kickoff.connections).toEqual([{ label: 'Mira Halden', kind: 'person', path: '', node_id: 'n_mira' }]);
    expect(await hits('onboarding checklist nowhere')).toEqual([]);
  });

  it('narrows to a person and a project, and answers graph entities with connections and the registry', async () => {
    expect((await hits('checklist', '&person=usr_mira')).length).toBe(3);
    expect((await hits('checklist', '&project=prj_atlas')).sort()).toEqual([
      'plan_item:Plan:Write the onboarding checklist', 'session:Sessions:Drafted the onboarding checklist', 'vault_file:Notes:Atlas launch — kickoff',
    ]);
    expect(await hits('checklist', '&project=prj_field')).toEqual([]);
    const graph = (await search('orchard')).body.results.find((r: { kind: string }) => r.kind === 'graph_entity');
    expect(graph).toMatchObject({ title: 'Orchard Labs', kind_label: 'Org', path: '' });
    expect(graph.connections.map((c: { label: string }) => c.label)).toEqual(['Ada Roux', 'PDF search']);
    expect(await hits('pallix fast')).toEqual(['registry_item:Registry:Pallix Fast']);
  });

  it('reads quoted phrases, exclusions and field filters, and refuses an empty query', async () => {
    expect(await hits('"pilot price"')).toEqual(['vault_file:Notes:Q1 report']);
    expect(await hits('pricing -kickoff -annual -halden')).toEqual(['vault_file:Reports:Pricing decision']);
    expect(await hits('atlas filetype:pdf')).toEqual(['vault_file:Files:atlas-brief.pdf']);
    expect((await hits('intitle:weekly')).sort()).toEqual(['plan_item:Plan:Weekly review template', 'vault_file:Meetings:Atlas weekly']);
    expect((await search('   ')).status).toBe(400);
  });
});

describe('vault folders', () => {
  it('deletes a folder with everything in it, and answers 404 for one that holds nothing', async () => {
    const del = (path: string) => fetch(`${svc.url}/api/mobile/vault/file?path=${encodeURIComponent(path)}`, { method: 'DELETE', headers: auth });
    const res = await del('notes/atlas');
    expect([res.status, (await res.json()).removed]).toEqual([200, 2]); // the kickoff and the launch plan
    expect(Object.keys(svc.data.vault.org_northwind).filter((p) => p.startsWith('notes/atlas') || p === 'notes/welcome.md')).toEqual(['notes/welcome.md']);
    expect((await del('notes/atlas')).status).toBe(404);
    expect((await del('note')).status).toBe(404);
  });
});
