// The Documents surface in the built page against the local service: the
// rail and the library of an empty registry, the templates' schematic pages
// drawn where each look puts its pieces, a document built through the
// five steps and found in the library, a save that fails, the address that
// opens the wizard, the project scope, the wizard kept or opened anew, and a
// library of hundreds drawn a screenful at a time.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { waitFor, withProbe } from './harness';
import { openWorkspace, text, texts, useRig, waitForText, waitForToast } from './workspace-root-helpers';

const rig = useRig();
const SHOTS = process.env.LYRVAN_DOC_SHOTS ?? '';
type VaultFile = { content: Buffer; modified: string };
const vault = () => rig.svc.data.vault.org_northwind as Record<string, VaultFile>;
const json = (path: string) => JSON.parse(vault()[path].content.toString('utf8'));
const library = () => Object.keys(vault()).filter((p) => p.startsWith('documents/library/') && p.endsWith('.json'));
const put = (path: string, record: unknown) => {
  vault()[path] = { content: Buffer.from(JSON.stringify(record)), modified: new Date(0).toISOString() };
};

const counts = (page: Page) => texts(page, '.doc-rail-count');
const toastReads = (page: Page, t: string) => waitForToast(page, t);
const go = (page: Page, route: string) => page.evaluate((r) => (location.hash = '#' + r), route);
const stepIs = (page: Page, n: number) => page.waitForSelector(`.doc-wz[data-step="${n}"]`);
const shot = async (page: Page, name: string) => {
  if (SHOTS) await page.screenshot({ path: `${SHOTS}/${name}.png` });
};

let page: Page;
beforeAll(async () => {
  // An empty registry and library: the studio seeds its samples on first open.
  for (const p of Object.keys(vault())) if (p.startsWith('documents/')) delete vault()[p];
  page = await openWorkspace(rig, { route: '/documents' });
});
afterAll(() => page?.close());

describe('the Documents surface', () => {
  it('shows the seeded registry with an empty library', async () => {
    await page.waitForFunction(() => document.querySelectorAll('.doc-rail-count')[1]?.textContent === '5');
    expect(await counts(page)).toEqual(['0', '5', '5', '3', '2']);
    expect(await text(page, '.doc-subtitle')).toBe('0 documents · built from your standards, templates and research');
    expect(await text(page, '.doc-empty-title')).toBe('No documents yet');
    expect(await text(page, '.doc-empty-line')).toBe('Build your first enterprise document from a standard, template and research.');
    await shot(page, 'library-empty-dark');
  });

  it("draws each template's schematic page where its pieces belong", async () => {
    await page.click('.doc-rail-tab[data-view="templates"]');
    await page.waitForSelector('[data-card="tpl-tpl-model"] .doc-tt');
    // Each drawn piece of a card's thumbnail as [left, top, width, height], from
    // the box's inner edge, rounded to a tenth of a pixel; and the inner width.
    const pieces = (card: string) =>
      page.$eval(`[data-card="${card}"] .doc-tt`, (box) => {
        const at = box.getBoundingClientRect();
        const r10 = (n: number) => Math.round(n * 10) / 10;
        const drawn = [...box.children].filter((p) => getComputedStyle(p).display !== 'none');
        return {
          inner: box.clientWidth,
          at: drawn.map((p) => {
            const r = p.getBoundingClientRect();
            return [r10(r.left - at.left - 1), r10(r.top - at.top - 1), r10(r.width), r10(r.height)];
          }),
        };
      });
    const near = (got: number[][], want: number[][]) => {
      expect(got.length).toBe(want.length);
      const off = got.flatMap((r, i) => r.filter((n, j) => Math.abs(n - want[i][j]) > 0.6).map((n) => `piece ${i}: ${r} for ${want[i]}`));
      expect(off).toEqual([]);
    };

    const memo = await pieces('tpl-tpl-memo');
    const line = memo.inner - 26;
    near(memo.at, [0, 20, 30, 40, 50, 60].map((y, i) => [13, 13 + y, line * [0.42, 1, 1, 0.86, 0.94, 0.6][i], 4]));

    const doc = await pieces('tpl-tpl-consulting');
    const col = (doc.inner - 34) / 2;
    near(doc.at, [
      [13, 13, (doc.inner - 26) * 0.58, 4],
      ...[1, 0.88, 1, 0.7].map((k, i) => [13, 33 + 9 * i, col * k, 4]),
      ...[0.82, 1, 0.6, 0.9].map((k, i) => [doc.inner / 2 + 4, 33 + 9 * i, col * k, 4]),
    ]);

    const deck = await pieces('tpl-tpl-deck');
    const slide = deck.inner - 24;
    const bottom = 150 - 2 - 12;
    near(deck.at, [[12, 12, 22, 22], [12, bottom - 24, slide * 0.7, 4], [12, bottom - 14, slide * 0.92, 4], [12, bottom - 4, slide * 0.45, 4]]);

    // The sheet: the first row's ground, then the rules between its four columns and five rows.
    const sheet = await pieces('tpl-tpl-model');
    const [w, h] = [sheet.inner, 148];
    near(sheet.at, [
      [0, 0, w, h / 5],
      ...[1, 2, 3].map((k) => [(w * k) / 4 - 1, 0, 2, h]),
      ...[1, 2, 3, 4].map((k) => [0, (h * k) / 5 - 1, w, 2]),
    ]);
    await shot(page, 'templates-dark');
    await page.click('.doc-rail-tab[data-view="library"]');
  });

  it('builds a document from the first records, shows it, and lists it', async () => {
    rig.svc.chat.scripts.push([
      { delta: '## 1. Situation\nWhere we stand.\n## 2. Recommendation\nDo it.\n## 3. Rationale\nBecause.\n## 4. Ask\nSign.' },
      { done: true },
    ]);
    await page.click('.doc-rail-new');
    await stepIs(page, 0);
    expect(await text(page, '.doc-wz-heading')).toBe('Create the standard');
    await waitForText(page, '.doc-wz-under .doc-wz-caption', 'STRUCTURE PREVIEW');
    for (let i = 1; i <= 4; i++) {
      await page.click('.doc-wz-foot .is-primary');
      await stepIs(page, i);
    }
    expect(await texts(page, '.doc-wz-ready-value')).toEqual([
      'Executive Brief', 'Consulting Report', 'Streaming ASR latency benchmarks', 'Halvenda Group', 'All work',
    ]);
    expect(await texts(page, '.doc-wz-chip')).toEqual(['Library', 'Library', 'Library', 'Library']);
    expect(await text(page, '.doc-wz-saving')).toBe('−12,200 tokens');
    await shot(page, 'create-dark');

    const chat = rig.svc.switches.hold({ method: 'POST', path: '/api/desktop/chat', times: 1 });
    await page.click('.doc-wz-foot .is-primary');
    await chat.arrived(1);
    expect(await text(page, '.doc-wz-foot .is-primary')).toBe('Creating…');
    expect(await text(page, '.doc-wz-progress span')).toBe('Assembling from standard + template + research…');
    chat.release();
    await toastReads(page, 'Document created · saved to library');
    expect(await text(page, '.doc-wz-done-line')).toBe('Saved to your library in All work.');
    const [path] = library();
    expect(json(path)).toMatchObject({ title: 'All work — Executive Brief', briefIds: ['brief-asr'], createdBy: 'user', project: '' });
    expect(json(path).content.map((s: { body: string }) => s.body)).toEqual(['Where we stand.', 'Do it.', 'Because.', 'Sign.']);
    await waitFor(() => json('documents/registry/standards/std-brief.json').usedBy === 20, 10_000, 'the standard counted');
    expect(json('documents/registry/designsystems/ds-halvenda.json').usedBy).toBe(15);

    await page.click('.doc-wz-foot .is-primary');
    await page.waitForSelector('.doc-main .doc-ex');
    expect(await page.isVisible('.doc-rail-tab.is-on[data-view="library"]')).toBe(true);
    await page.click('.doc-ex-back');
    await waitForText(page, '.doc-card-title', 'All work — Executive Brief');
    expect(await page.$('.doc-aibuilt')).toBeNull();
    expect(await text(page, '.doc-subtitle')).toMatch(/^1 documents · /);
    await shot(page, 'library-dark');
  });

  it('tells of a document the library could not save', async () => {
    await page.click('.doc-rail-new');
    await stepIs(page, 0);
    await page.click('.doc-wz-marker[aria-label="Standards"]');
    for (let i = 1; i <= 4; i++) await page.click('.doc-wz-foot .is-primary');
    await stepIs(page, 4);
    rig.svc.switches.respond({ method: 'PUT', path: '/api/mobile/vault/file', status: 500, times: 1 });
    await page.click('.doc-wz-foot .is-primary');
    await toastReads(page, "Document created · couldn't save it to your library");
    expect(await text(page, '.doc-wz-done-line')).toBe('Not saved to your library.');
    expect(await page.textContent('.doc-wz')).not.toContain('Saved to your library in');
  });

  it('opens the wizard from the address once per stage and brief, and keeps an open wizard where it is', async () => {
    await page.click('.doc-wz-back');
    await go(page, '/documents?new=1&stage=2&brief=brief-pricing');
    await stepIs(page, 2);
    expect(await page.getAttribute('.doc-wz-body', 'data-mode')).toBe('library');
    await page.waitForSelector('.doc-wz-card.is-on .doc-wz-findings li');
    expect(await texts(page, '.doc-wz-card.is-on .doc-wz-findings li')).toHaveLength(3);
    await page.click('.doc-wz-foot .is-primary');
    await stepIs(page, 3);
    // The same stage and brief, and "New document" while it is shown: it stays at step 3.
    await go(page, '/documents?new=1&stage=2&brief=brief-pricing&title=Q3');
    await page.click('.doc-rail-new');
    expect(await page.getAttribute('.doc-wz', 'data-step')).toBe('3');
    // A later marker and "Back" at step 0 do nothing; an earlier marker moves back.
    await page.click('.doc-wz-marker[aria-label="Create"]');
    expect(await page.getAttribute('.doc-wz', 'data-step')).toBe('3');
    await page.click('.doc-wz-marker[aria-label="Template"]');
    await stepIs(page, 1);

    await page.click('.doc-wz-back');
    await page.click('.doc-rail-new');
    await stepIs(page, 0);
    await page.click('.doc-wz-foot button:has-text("Back")', { force: true });
    expect(await page.getAttribute('.doc-wz', 'data-step')).toBe('0');
    for (const [route, step] of [['/documents?new=1&stage=9', 4], ['/documents?new=1&stage=x', 0], ['/documents?new=1&title=Q3', 0]] as const) {
      await page.click('.doc-wz-back');
      await go(page, route);
      await stepIs(page, step);
    }
  });

  it('shows the records of the scoped project and of none, counting all', async () => {
    put('documents/registry/standards/std-field.json', { id: 'std-field', name: 'Field playbook', source: 'yours', sections: 2, usedBy: 1, description: '', outline: [], project: 'prj_field' });
    put('documents/registry/standards/std-atlas.json', { id: 'std-atlas', name: 'Atlas runbook', sections: 'x', project: 'prj_atlas' });
    await page.click('.doc-wz-back');
    await page.click('.doc-rail-tab[data-view="standards"]');
    await page.waitForFunction(() => document.querySelectorAll('.doc-rail-count')[1]?.textContent === '7');
    await withProbe(page, (p) => (p.workScope.projectScope.value = 'prj_atlas'));
    await waitForText(page, '.doc-rail-foot b', 'Atlas launch');
    const names = await texts(page, '.doc-row-name');
    expect(names.some((n) => n.startsWith('Field playbook'))).toBe(false);
    expect(names.some((n) => n.startsWith('Atlas runbook'))).toBe(true);
    expect((await counts(page))[1]).toBe('7');
    expect(await page.textContent('.doc-main')).toContain('0 sections · 0 uses');
    await shot(page, 'standards-dark');

    await withProbe(page, (p) => p.workspace.setTheme('light'));
    await shot(page, 'standards-light');
    await page.click('.doc-rail-tab[data-view="library"]');
    await shot(page, 'library-light');
    await page.click('.doc-rail-new');
    for (let i = 1; i <= 4; i++) await page.click('.doc-wz-foot .is-primary');
    await stepIs(page, 4);
    await shot(page, 'create-light');
    await withProbe(page, (p) => (p.workScope.projectScope.value = ''));
  });

  it('draws a library of hundreds a screenful at a time, scrolled, scoped and tabbed through', async () => {
    const projectOf = (i: number) => ['prj_field', 'prj_atlas', ''][i % 3];
    for (let i = 0; i < 300; i++) {
      const n = String(i).padStart(3, '0');
      put(`documents/library/doc-zw-${n}.json`, {
        id: `doc-zw-${n}`, title: `Window ${n}`, kind: 'DOCX', thumbVariant: 'doc', standardName: 'Executive Brief', date: 'Mar 2', size: '4 pp',
        createdBy: 'user', project: projectOf(i), content: [],
      });
    }
    // The library in the listing's order (by file name), each document's title and project.
    const listed = library()
      .map((p) => json(p) as { id: string; title: string; project?: string })
      .sort((a, b) => `${a.id}.json`.localeCompare(`${b.id}.json`));
    const cardsHeld = (n: number) => page.waitForSelector(`.doc-library [data-cards="${n}"]`);
    const drawnTitles = () => texts(page, '.doc-library .doc-card-title');
    const heading = `${listed.length} documents · built from your standards, templates and research`;
    const scrollToLast = (title: string) =>
      page.waitForFunction((t) => {
        const main = document.querySelector('.doc-main')!;
        main.scrollTop = main.scrollHeight;
        const titles = document.querySelectorAll('.doc-library .doc-card-title');
        return titles[titles.length - 1]?.textContent === t;
      }, title);

    // Leaving the wizard reloads the lists.
    await page.click('.doc-wz-back');
    await cardsHeld(listed.length);
    expect(await text(page, '.doc-subtitle')).toBe(heading);
    const first = await drawnTitles();
    expect(first.length).toBeGreaterThan(0);
    expect(first.length).toBeLessThan(listed.length / 3);
    expect(first).toEqual(listed.slice(0, first.length).map((d) => d.title));
    // Each row holds as many cards as the grid's columns at each width, the columns following a resize.
    const columns: string[] = [];
    for (const width of [1360, 1840]) {
      await page.setViewportSize({ width, height: 900 });
      await page.waitForFunction(() => {
        const rows = [...document.querySelectorAll('.doc-library .doc-lib-row')];
        const n = Number(document.querySelector('.doc-library [data-cards]')?.getAttribute('data-columns'));
        return rows.length > 1 && rows.every((r) => r.children.length === n && getComputedStyle(r).gridTemplateColumns.split(' ').length === n);
      });
      columns.push((await page.getAttribute('.doc-library [data-cards]', 'data-columns'))!);
      await shot(page, `library-${width}-dark`);
    }
    expect(new Set(columns).size).toBe(2);
    await page.setViewportSize({ width: 1360, height: 900 });
    await scrollToLast(listed[listed.length - 1].title);

    const scoped = listed.filter((d) => !d.project || d.project === 'prj_field');
    await withProbe(page, (p) => (p.workScope.projectScope.value = 'prj_field'));
    await cardsHeld(scoped.length);
    expect(await text(page, '.doc-subtitle')).toBe(heading);
    const inScope = new Set(scoped.map((d) => d.title));
    expect((await drawnTitles()).filter((t) => !inScope.has(t))).toEqual([]);
    await scrollToLast(scoped[scoped.length - 1].title);

    // Tab walks the cards in order, past those drawn at first.
    await page.$eval('.doc-main', (m) => (m.scrollTop = 0));
    await page.waitForFunction((t) => document.querySelector('.doc-library .doc-card-title')?.textContent === t, scoped[0].title);
    const steps = (await page.$$('.doc-library .doc-card')).length + 6;
    await page.focus('.doc-library .doc-card');
    for (let i = 1; i <= steps; i++) {
      await page.keyboard.press('Tab');
      await page.waitForFunction((id) => document.activeElement?.getAttribute('data-card') === id, `doc-${scoped[i].id}`);
    }
    await shot(page, 'library-windowed-dark');
    await withProbe(page, (p) => (p.workScope.projectScope.value = ''));
  });
});
