// The document wizard in the built page against the local service: Exchange
// copies (a failed detail, a failed save, an empty listing), the modes and
// what they change at creation, a second creation, a failed content request,
// a preselected brief the registry does not hold, unreadable lists, the
// project scope inside the wizard and across the surface's views, and a
// wizard closed while its lists are still on their way.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { exchangeSamples } from '../fake-service/exchange-fixtures.mjs';
import { putScopedDocuments, scopedNames } from '../fake-service/document-fixtures.mjs';
import { waitFor, withProbe } from './harness';
import { openWorkspace, text, texts, useRig, waitForText, waitForToast } from './workspace-root-helpers';

const rig = useRig();
type VaultFile = { content: Buffer; modified: string };
const vault = () => rig.svc.data.vault.org_northwind as Record<string, VaultFile>;
const json = (path: string) => JSON.parse(vault()[path].content.toString('utf8'));
const inFolder = (folder: string) => Object.keys(vault()).filter((p) => p.startsWith(`documents/${folder}/`) && p.endsWith('.json'));
const usedBy = (path: string) => json(path).usedBy as number;
const STD = 'documents/registry/standards/std-brief.json';
const TREE = '/api/mobile/vault/tree';

const toastReads = (page: Page, t: string) => waitForToast(page, t);
const go = (page: Page, route: string) => page.evaluate((r) => (location.hash = '#' + r), route);
const stepIs = (page: Page, n: number) => page.waitForSelector(`.doc-wz[data-step="${n}"]`);
const mode = (page: Page, title: 'Your library' | 'Exchange' | 'Generate with AI') => page.click(`.doc-wz-mode:has-text("${title}")`);
const next = (page: Page) => page.click('.doc-wz-foot .is-primary');
/** Runs `act` and waits until the `lists` folder listings it starts have all been answered. */
async function listed(lists: number, act: () => Promise<unknown>) {
  const before = rig.svc.log.count('GET', TREE);
  await act();
  await waitFor(
    () => {
      const seen = rig.svc.log.filter('GET', TREE);
      return seen.length >= before + lists && seen.every((e) => e.answeredAt !== undefined);
    },
    10_000,
    'the lists answered',
  );
}
/** Leaves the wizard; the surface reloads its five lists. */
const leave = (page: Page) => listed(5, () => page.click('.doc-wz-back'));

/** Leaves any wizard and opens a new one at step 0 with its lists in. */
async function newWizard(page: Page) {
  if (await page.$('.doc-wz')) await leave(page);
  await page.click('.doc-rail-new');
  await stepIs(page, 0);
  await page.waitForSelector('.doc-wz-card.is-on');
}

/** Creates the document at step 4 and answers its library record. */
async function create(page: Page) {
  const before = new Set(inFolder('library'));
  await next(page);
  await page.waitForSelector('.doc-wz-done');
  await waitFor(() => inFolder('library').some((p) => !before.has(p)), 10_000, 'the document saved');
  return json(inFolder('library').find((p) => !before.has(p))!);
}

let page: Page;
const errors: string[] = [];
beforeAll(async () => {
  for (const p of Object.keys(vault())) if (p.startsWith('documents/')) delete vault()[p];
  page = await openWorkspace(rig, { route: '/documents' });
  page.on('pageerror', (e) => errors.push(String(e)));
  await page.waitForFunction(() => document.querySelectorAll('.doc-rail-count')[1]?.textContent === '5');
});
afterAll(() => page?.close());

describe('Exchange copies', () => {
  it('copies a paid standard whose detail fails with the sample outline, selects it and announces it after its save', async () => {
    const offers = exchangeSamples();
    offers.standards[1].item.installs = '1.2k';
    rig.svc.data.exchange = offers;
    await newWizard(page);
    rig.svc.switches.respond({ method: 'GET', path: '/api/mobile/exchange/standards/xs-msa', status: 500, times: 1 });
    const before = new Set(inFolder('registry/standards'));
    await mode(page, 'Exchange');
    await page.waitForSelector('.doc-wz-card[aria-label="Master Services Agreement"]');
    expect(await text(page, '.doc-wz-card[aria-label="Master Services Agreement"] .doc-wz-price')).toBe('$49');
    expect(await text(page, '.doc-wz-card[aria-label="Master Services Agreement"] .doc-wz-action')).toBe('Buy');
    expect(await text(page, '.doc-wz-card[aria-label="SOC 2 Readiness Pack"] .doc-wz-action')).toBe('Get');
    await page.click('.doc-wz-card[aria-label="Master Services Agreement"]');
    await toastReads(page, 'Installed "Master Services Agreement" from Exchange · $49');
    const [path] = inFolder('registry/standards').filter((p) => !before.has(p));
    expect(json(path)).toMatchObject({ name: 'Master Services Agreement', source: 'exchange', usedBy: 1200, sections: 8 });
    expect(json(path).outline).toHaveLength(8);
    expect(json(path).outline[0]).toBe('1. Purpose & scope');
    expect(json(path)).not.toHaveProperty('project');
    expect(await page.getAttribute('.doc-wz-body', 'data-mode')).toBe('library');
    expect(await page.getAttribute('.doc-wz-card.is-on', 'aria-label')).toBe('Master Services Agreement');
    expect(await texts(page, '.doc-wz-under span[style*="font-mono"]')).toEqual(['01', '02', '03', '04', '05', '06', '07', '08']);
  });

  it('tells of a copy it could not save, and keeps it selected', async () => {
    await mode(page, 'Exchange');
    rig.svc.switches.respond({ method: 'PUT', path: '/api/mobile/vault/file', status: 500, times: 1 });
    await page.click('.doc-wz-card[aria-label="SOC 2 Readiness Pack"]');
    await toastReads(page, 'Couldn\'t save "SOC 2 Readiness Pack" to your library');
    expect(await page.getAttribute('.doc-wz-card.is-on', 'aria-label')).toBe('SOC 2 Readiness Pack');
  });

  it('shows an empty listing as an empty grid and asks again the next time', async () => {
    await next(page);
    await stepIs(page, 1);
    rig.svc.switches.respond({ method: 'GET', path: '/api/mobile/exchange/templates', status: 200, body: { items: [] }, times: 1 });
    await mode(page, 'Exchange');
    await waitFor(() => rig.svc.log.count('GET', '/api/mobile/exchange/templates') === 1, 10_000, 'the listing');
    await page.waitForSelector('.doc-wz-body[data-mode="exchange"] .doc-wz-grid', { state: 'attached' });
    expect(await page.$$('.doc-wz-body .doc-wz-card')).toHaveLength(0);
    await mode(page, 'Your library');
    await mode(page, 'Exchange');
    await page.waitForSelector('.doc-wz-card[aria-label="Board Pack — Slate"]');
    expect(rig.svc.log.count('GET', '/api/mobile/exchange/templates')).toBe(2);
  });
});

describe('modes and creating', () => {
  // Each case picks the mode of the four steps and creates one document.
  const cases = [
    { modes: ['ai', 'ai', 'ai', 'ai'], saving: '−0 tokens', research: 'AI-researched live', createdBy: 'ai', briefIds: [] },
    { modes: ['library', 'library', 'ai', 'library'], saving: '−9,400 tokens', research: 'AI-researched live', createdBy: 'user', briefIds: [] },
  ] as const;
  for (const c of cases) {
    it(`with the modes ${c.modes.join(', ')}: ${c.saving}, made by ${c.createdBy}`, async () => {
      await newWizard(page);
      for (let i = 0; i < 4; i++) {
        await mode(page, c.modes[i] === 'ai' ? 'Generate with AI' : 'Your library');
        await next(page);
        await stepIs(page, i + 1);
      }
      expect(await text(page, '.doc-wz-saving')).toBe(c.saving);
      expect((await texts(page, '.doc-wz-ready-value'))[2]).toBe(c.research);
      expect(await texts(page, '.doc-wz-chip')).toEqual(c.modes.map((m) => (m === 'ai' ? 'AI' : 'Library')));
      const doc = await create(page);
      expect(doc).toMatchObject({ createdBy: c.createdBy, briefIds: c.briefIds });
    });
  }

  it('makes a second document after stepping back, counting the standard again; a failed content request gives the placeholders', async () => {
    await newWizard(page);
    // The copies above may list before it.
    await page.click('.doc-wz-card[aria-label="Executive Brief"]');
    for (let i = 1; i <= 4; i++) await next(page);
    await stepIs(page, 4);
    const uses = usedBy(STD);
    rig.svc.chat.scripts.push({ status: 500, body: 'down' });
    const first = await create(page);
    // The brief's three findings open the first three sections; the fourth has the standard's placeholder.
    expect(first.content[0].body).toMatch(/^p95 under 2s achievable with on-device VAD This section is grounded/);
    expect(first.content[3].body).toMatch(/^Content for ask, structured per the Executive Brief standard/);
    await waitFor(() => usedBy(STD) === uses + 1, 10_000, 'the first use counted');
    await page.click('.doc-wz-foot button:has-text("Back")');
    await stepIs(page, 3);
    await next(page);
    expect(await text(page, '.doc-wz-foot .is-primary')).toBe('Create document');
    const second = await create(page);
    expect(second.id).not.toBe(first.id);
    await waitFor(() => usedBy(STD) === uses + 2, 10_000, 'the second use counted');
  });

  it('keeps a preselected brief the registry does not hold: nothing chosen, none attached', async () => {
    await leave(page);
    await go(page, '/documents?new=1&stage=2&brief=rb-missing');
    await stepIs(page, 2);
    await page.waitForSelector('.doc-wz-body .doc-wz-card');
    expect(await page.$('.doc-wz-card.is-on')).toBeNull();
    await next(page);
    await next(page);
    await stepIs(page, 4);
    expect((await texts(page, '.doc-wz-ready-value'))[2]).toBe('—');
    expect((await create(page)).briefIds).toEqual([]);
    await go(page, '/documents');
  });

  it('stops at the missing-choice notice when the lists cannot be read', async () => {
    await leave(page);
    rig.svc.switches.respond({ method: 'GET', path: TREE, status: 500 });
    await listed(4, () => page.click('.doc-rail-new'));
    await stepIs(page, 0);
    for (let i = 1; i <= 4; i++) await next(page);
    await stepIs(page, 4);
    expect(await texts(page, '.doc-wz-ready-value')).toEqual(['—', '—', '—', '—', 'All work']);
    const saved = inFolder('library').length;
    await next(page);
    await toastReads(page, 'Select a standard, template and design system first');
    expect(await page.$('.doc-wz-progress')).toBeNull();
    expect(inFolder('library')).toHaveLength(saved);
    rig.svc.switches.reset();
  });
});

describe('the project scope', () => {
  it('hides the other project in the wizard, keeps an earlier choice, and gives copies the project', async () => {
    putScopedDocuments(vault());
    rig.svc.data.exchange = exchangeSamples();
    await newWizard(page);
    await page.click('.doc-wz-card[aria-label="Field playbook"]');
    await withProbe(page, (p) => (p.workScope.projectScope.value = 'prj_atlas'));
    await waitForText(page, '.doc-wz-pill', 'Building in Atlas launch');
    const names = await page.$$eval('.doc-wz-body .doc-wz-card', (els) => els.map((e) => e.getAttribute('aria-label')));
    expect(names).toContain('Atlas runbook');
    expect(names).not.toContain('Field playbook');
    // The choice made before the change stays, though its card is hidden.
    expect(await texts(page, '.doc-wz-under span:not([style*="font-mono"])')).toEqual(['Rounds', 'Write-up']);
    const before = new Set(inFolder('registry/standards'));
    await mode(page, 'Exchange');
    await page.click('.doc-wz-card[aria-label="SOC 2 Readiness Pack"]');
    await toastReads(page, 'Installed "SOC 2 Readiness Pack" from Exchange · Free');
    const [copy] = inFolder('registry/standards').filter((p) => !before.has(p));
    expect(json(copy).project).toBe('prj_atlas');
  });

  it('shows each view with the records of the project and of none, counting all', async () => {
    await leave(page);
    // The rail counts every record of the vault's folders, whatever the scope.
    const counts = ['library', 'registry/standards', 'registry/templates', 'registry/briefs', 'registry/designsystems'].map((f) => String(inFolder(f).length));
    await waitFor(async () => (await texts(page, '.doc-rail-count')).join() === counts.join(), 10_000, `the counts ${counts}`);
    const heading = `${counts[0]} documents · built from your standards, templates and research`;
    const field = scopedNames('prj_field');
    const atlas = scopedNames('prj_atlas');
    const views = [
      ['library', field.documents, atlas.documents, '.doc-card .doc-card-title'],
      ['standards', field.standards, atlas.standards, '.doc-row-name'],
      ['templates', field.templates, atlas.templates, '.doc-card-title'],
      ['briefs', field.briefs, atlas.briefs, '.doc-row-name'],
      ['designsystems', field.designsystems, atlas.designsystems, '.doc-card-title'],
    ] as const;
    for (const [view, hidden, shown, selector] of views) {
      await page.click(`.doc-rail-tab[data-view="${view}"]`);
      await page.waitForSelector(`.doc-main[data-view="${view}"]`);
      const seen = await texts(page, `.doc-main ${selector}`);
      for (const n of shown) expect(seen.some((s) => s.startsWith(n)), `${view} shows ${n}`).toBe(true);
      for (const n of hidden) expect(seen.some((s) => s.startsWith(n)), `${view} hides ${n}`).toBe(false);
    }
    expect(await texts(page, '.doc-rail-count')).toEqual(counts);
    await page.click('.doc-rail-tab[data-view="library"]');
    expect(await text(page, '.doc-subtitle')).toBe(heading);
    await withProbe(page, (p) => (p.workScope.projectScope.value = ''));
  });
});

describe('closing', () => {
  it('drops the lists of a wizard closed before they arrived', async () => {
    const hold = rig.svc.switches.hold({ method: 'GET', path: TREE, times: 4 });
    await page.click('.doc-rail-new');
    await hold.arrived(4);
    // Leaving reloads the surface's five lists, which pass; then the wizard's four arrive.
    await page.click('.doc-wz-back');
    await waitFor(() => rig.svc.log.filter('GET', TREE).filter((e) => !e.held && e.answeredAt !== undefined).length >= 5, 10_000, 'the reload');
    await listed(0, async () => hold.releaseAll());
    await page.waitForSelector('.doc-main[data-view="library"] .doc-card');
    expect(await page.$('.doc-wz')).toBeNull();
    expect(errors).toEqual([]);
  });
});
