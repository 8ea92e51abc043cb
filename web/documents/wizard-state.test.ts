// @vitest-environment jsdom
// The wizard's state against the local service: what a creation writes and
// counts, a save that fails, the copies of Exchange offers and their notices,
// and answers that arrive after the wizard closed.
import { afterEach, describe, expect, it, vi } from 'vitest';
import { useLocalService } from '../foundation/testing/local-service';
import { sampleOutline } from './samples';

vi.setConfig({ testTimeout: 30_000 });

const FILE = '/api/mobile/vault/file';
const local = useLocalService();
type VaultFile = { content: Buffer };
const files = () => local.svc.data.vault.org_northwind as Record<string, VaultFile>;
const json = (path: string) => JSON.parse(files()[path].content.toString('utf8'));
const under = (prefix: string) => Object.keys(files()).filter((p) => p.startsWith(prefix) && p.endsWith('.json'));
const pathOf = (e: { query: string }) => new URLSearchParams(e.query).get('path') ?? '';

/** The seed's registry emptied, the samples written, and a wizard opened on it. */
async function openWizard(startStage = 0, preselect: Record<string, string> | null = null) {
  for (const p of Object.keys(files())) if (p.startsWith('documents/')) delete files()[p];
  const m = await local.page(async () => ({
    registry: await import('./registry'),
    state: await import('./wizard-state'),
    scope: await import('../foundation/work-scope'),
  }));
  await m.registry.seedRegistry();
  const toasts: string[] = [];
  const opened: unknown[] = [];
  const w = m.state.createWizard({ startStage, preselect, onExit: () => {}, onOpenDoc: (d) => opened.push(d), onToast: (t) => toasts.push(t) });
  return { w, m, toasts, opened };
}

/** Waits for a condition of the page's state (answers come from the service). */
async function until(check: () => boolean): Promise<void> {
  await vi.waitFor(() => expect(check()).toBe(true), { timeout: 10_000, interval: 5 });
}

afterEach(() => vi.restoreAllMocks());

describe('creating', () => {
  it('writes the document of the first records, counts their use on from the counted records, and makes a new one each time', async () => {
    const { w, toasts } = await openWizard();
    await w.load();
    expect([w.standard.value?.name, w.template.value?.name, w.brief.value?.topic, w.designSystem.value?.name]).toEqual([
      'Executive Brief', 'Consulting Report', 'Streaming ASR latency benchmarks', 'Halvenda Group',
    ]);
    w.goToStep(4);
    await w.createDocument();
    expect(toasts).toEqual(['Document created · saved to library']);
    const [docPath] = under('documents/library/');
    expect(docPath).toMatch(/^documents\/library\/doc-[a-z0-9-]+\.json$/);
    expect(json(docPath)).toMatchObject({ title: 'All work — Executive Brief', briefIds: ['brief-asr'], createdBy: 'user', project: '' });
    await until(() => json('documents/registry/standards/std-brief.json').usedBy === 20);
    expect(json('documents/registry/designsystems/ds-halvenda.json').usedBy).toBe(15);
    expect(w.created.value).toMatchObject({ saved: true, label: 'All work' });

    // Back and again: the created state clears and the count goes on from 20.
    w.goToStep(3);
    expect(w.created.value).toBeNull();
    w.goToStep(4);
    await w.createDocument();
    expect(under('documents/library/')).toHaveLength(2);
    await until(() => json('documents/registry/standards/std-brief.json').usedBy === 21);
  });

  it('says so when the library does not hold the document', async () => {
    const { w, toasts } = await openWizard();
    await w.load();
    // The first write after the lists is the document's.
    local.svc.switches.respond({ method: 'PUT', path: FILE, status: 500, times: 1 });
    await w.createDocument();
    expect(toasts).toEqual(["Document created · couldn't save it to your library"]);
    expect(w.created.value?.saved).toBe(false);
    expect(under('documents/library/')).toEqual([]);
  });

  it.each([
    ['all four in AI', ['std', 'tpl', 'brief', 'ds'], 'ai'],
    ['research alone in AI', ['brief'], 'user'],
  ] as const)('%s', async (_n, ai, createdBy) => {
    const { w } = await openWizard();
    await w.load();
    for (const k of ai) await w.setMode(k, 'ai');
    expect(w.reuseCount.value).toBe(4 - ai.length);
    await w.createDocument();
    expect(json(under('documents/library/')[0])).toMatchObject({ createdBy, briefIds: [] });
  });

  it('stops at the missing-choice notice with empty lists', async () => {
    const { w, toasts } = await openWizard();
    local.svc.switches.respond({ method: 'GET', path: '/api/mobile/vault/tree', status: 500 });
    await w.load();
    await w.createDocument();
    expect(toasts).toEqual(['Select a standard, template and design system first']);
    expect(w.creating.value).toBe(false);
  });
});

describe('opening', () => {
  it('keeps a preselected brief the list does not hold, and uses none', async () => {
    const { w } = await openWizard(2, { briefId: 'rb-missing', mode: 'library' });
    await w.load();
    expect(w.step.value).toBe(2);
    expect(w.selected.brief.value).toBe('rb-missing');
    expect(w.brief.value).toBeNull();
    await w.createDocument();
    expect(json(under('documents/library/')[0]).briefIds).toEqual([]);
  });

  it('drops lists that answer after the close', async () => {
    const { w } = await openWizard();
    const hold = local.svc.switches.hold({ method: 'GET', path: '/api/mobile/vault/tree' });
    const loading = w.load();
    await hold.arrived(1);
    w.close();
    hold.stop();
    await loading;
    expect(w.lists.std.value).toEqual([]);
    expect(w.selected.std.value).toBe('');
  });
});

describe('Exchange copies', () => {
  it('copies a paid standard without detail or outline with the sample outline, and announces it after its write', async () => {
    const { w, toasts } = await openWizard();
    await w.load();
    await w.setMode('std', 'exchange');
    const item = { ...w.exchange.std.value.find((x) => x.price === '$49')!, outline: undefined, installs: '1.2k' };
    local.svc.switches.respond({ method: 'GET', path: `/api/mobile/exchange/standards/${item.id}`, status: 500 });
    await w.installs.std(item);
    expect(toasts).toEqual([`Installed "${item.name}" from Exchange · $49`]);
    const id = w.lists.std.value[0].id;
    expect(local.svc.log.filter('PUT', FILE).map(pathOf)).toContain(`documents/registry/standards/${id}.json`);
    expect(json(`documents/registry/standards/${id}.json`)).toMatchObject({ source: 'exchange', usedBy: 1200, outline: [...sampleOutline], sections: 8 });
    expect([w.mode.std.value, w.standard.value?.id]).toEqual(['library', id]);
  });

  it('tells of a copy it could not save, and keeps it selected', async () => {
    const { w, toasts } = await openWizard();
    await w.load();
    await w.setMode('ds', 'exchange');
    const item = w.exchange.ds.value[0];
    local.svc.switches.respond({ method: 'PUT', path: FILE, status: 500 });
    await w.installs.ds(item);
    expect(toasts).toEqual([`Couldn't save "${item.name}" to your library`]);
    expect(w.designSystem.value?.name).toBe(item.name);
  });

  it('asks for an empty listing again the next time', async () => {
    const { w } = await openWizard();
    const listing = '/api/mobile/exchange/templates';
    local.svc.switches.respond({ method: 'GET', path: listing, status: 200, body: { items: [] }, times: 1 });
    await w.setMode('tpl', 'exchange');
    expect(w.exchange.tpl.value).toEqual([]);
    await w.setMode('tpl', 'library');
    await w.setMode('tpl', 'exchange');
    expect(w.exchange.tpl.value.length).toBeGreaterThan(0);
    expect(local.svc.log.count('GET', listing)).toBe(2);
  });
});

describe('project scope', () => {
  it('gives copies the scoped project', async () => {
    const { w, m } = await openWizard();
    await w.load();
    m.scope.projectScope.value = 'prj_atlas';
    await w.installs.tpl({ id: 'xt-plain', name: 'Plain Report', price: 'Free', author: 'P' });
    expect(w.lists.tpl.value[0]).toMatchObject({ project: 'prj_atlas' });
  });
});
