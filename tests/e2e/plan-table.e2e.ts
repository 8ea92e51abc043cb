// The Plan's Table view in the built page against the local service: the
// computed due date and its editor, typed dates, opening editors from the
// keyboard, what each editor writes, Escape, dragging rows and risks, and the
// drawn window with its head and footer.
import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { waitFor, withProbe } from './harness';
import { answered, bodies, planPage, setPlan, usePlanRig, type FixtureItem } from './plan-helpers';
import { text, texts } from './workspace-root-helpers';

const rig = usePlanRig();
const META = '/api/mobile/plan/meta';
const NEXT = '/api/mobile/nextsteps';
const STORAGE = { 'lyrvan.plan.view.org_northwind': 'table' };

const todo = (id: string, title: string, meta: Record<string, unknown> = {}, extra: Partial<FixtureItem> = {}): FixtureItem => ({
  id, title, ...extra, meta: { status: 'todo', ...meta },
});

async function tablePage(): Promise<Page> {
  const page = await planPage(rig, { storage: STORAGE, rows: false });
  await page.waitForSelector('.pt-row');
  return page;
}

const cell = (id: string, column: string) => `.pt-row[data-id="${id}"] .pt-c--${column}`;

/** Waits until the keyboard is on the editor's first field or button. */
async function focusInEditor(page: Page): Promise<string> {
  await waitFor(
    () => page.evaluate(() => {
      const first = document.querySelector('.pt-pop')?.querySelector('input, button, select, textarea');
      return !!first && document.activeElement === first;
    }),
    5_000,
    "the editor's first field to take the focus",
  );
  return page.evaluate(() => {
    const el = document.activeElement as HTMLInputElement;
    return el.tagName === 'INPUT' ? `input:${el.type}` : `button:${el.textContent}`;
  });
}

/** The due date of an item in the page's own plan. */
const dueIn = (page: Page, id: string) =>
  withProbe(page, (p, which) => p.plan.store.planItems.value.find((i: { id: string }) => i.id === which)?.meta.due, id);

/** Opens the date editor of a cell and moves to the year part of its field (month/day/year in en-US). */
async function toYear(page: Page, selector: string): Promise<void> {
  await page.click(selector);
  expect(await focusInEditor(page)).toBe('input:date');
  await page.keyboard.press('ArrowRight');
  await page.keyboard.press('ArrowRight');
}

describe('dates', () => {
  it('fills an empty due date from start + duration, dashed, and stores a date picked there as its own', async () => {
    setPlan(rig.svc, [todo('a', 'Alpha', { start: '2026-03-05', duration: 3 }), todo('b', 'Beta', { due: '2026-04-01' })]);
    const page = await tablePage();
    // Thursday, Friday, Monday.
    expect(await page.$eval(`${cell('a', 'due')} .pt-date`, (e) => [e.textContent, e.className, e.getAttribute('title')])).toEqual([
      'Mar 9',
      'pt-date pt-date--computed',
      'Computed from start + duration',
    ]);
    expect(await page.$eval(`${cell('b', 'due')} .pt-date`, (e) => [e.textContent, e.className, e.getAttribute('title')])).toEqual(['Apr 1', 'pt-date', null]);
    await page.click(cell('a', 'due'));
    expect(await focusInEditor(page)).toBe('input:date');
    expect(await text(page, '.pt-pop__caption')).toBe('Due date');
    expect(await page.inputValue('.pt-pop input[type="date"]')).toBe('2026-03-09');
    // A value set without the keyboard is a pick: written at once, and the editor closes.
    await page.fill('.pt-pop input[type="date"]', '2026-03-20');
    await page.waitForSelector('.pt-pop', { state: 'detached' });
    await answered(rig.svc, 'PUT', META, 1);
    expect(bodies(rig.svc, 'PUT', META).map((b) => [b.id, b.meta])).toEqual([['a', { status: 'todo', start: '2026-03-05', duration: 3, due: '2026-03-20' }]]);
    expect(await page.$eval(`${cell('a', 'due')} .pt-date`, (e) => [e.textContent, e.className])).toEqual(['Mar 20', 'pt-date']);
    await page.close();
  });

  it('writes a typed year once, on Enter or when the focus leaves; Escape drops it', async () => {
    setPlan(rig.svc, [
      todo('a', 'Alpha', { due: '2025-01-05' }),
      todo('b', 'Beta', { due: '2025-01-05' }),
      todo('c', 'Gamma', { start: '2025-02-10' }),
    ]);
    const page = await tablePage();

    await toYear(page, cell('a', 'due'));
    await page.keyboard.type('2026');
    expect(await page.inputValue('.pt-pop input[type="date"]')).toBe('2026-01-05');
    // Nothing was applied: an edit reaches the page's plan the moment it is made.
    expect(await page.locator('.pt-pop').count()).toBe(1);
    expect(await dueIn(page, 'a')).toBe('2025-01-05');
    await page.keyboard.press('Enter');
    await page.waitForSelector('.pt-pop', { state: 'detached' });
    expect(await dueIn(page, 'a')).toBe('2026-01-05');

    await toYear(page, cell('b', 'due'));
    await page.keyboard.type('2031');
    await page.keyboard.press('Escape');
    await page.waitForSelector('.pt-pop', { state: 'detached' });
    expect(await dueIn(page, 'b')).toBe('2025-01-05');

    // Typed, then a click beside the editor: written as the field loses the focus.
    await toYear(page, cell('c', 'start'));
    await page.keyboard.type('2027');
    await page.mouse.click(5, 890);
    await page.waitForSelector('.pt-pop', { state: 'detached' });

    await answered(rig.svc, 'PUT', META, 2);
    // Writes of one project follow each other, so any earlier write would be logged before these.
    expect(bodies(rig.svc, 'PUT', META).map((b) => [b.id, b.meta.due ?? b.meta.start])).toEqual([
      ['a', '2026-01-05'],
      ['c', '2027-02-10'],
    ]);
    expect(rig.svc.data.plan.org_northwind.map((i: { meta: { due?: string } }) => i.meta.due)).toEqual(['2026-01-05', '2025-01-05', undefined]);
    // No drawer opened from the click that closed the editor.
    expect(await page.locator('.pd-root').count()).toBe(0);
    await page.close();
  });
});

describe('editors', () => {
  const plan = () =>
    setPlan(rig.svc, [
      todo('a', 'Alpha', { order: 0, priority: 'high', assignee: 'Ada Roux', duration: 2, tags: ['ops', 'q3'], progress: 40, start: '2026-03-02' }),
      todo('b', 'Beta', { order: 1 }),
    ]);

  it('opens with Enter or Space on a focused cell, with the keyboard on its first field; priority only from its button', async () => {
    plan();
    const page = await tablePage();
    const cases: Array<[string, string, string, string]> = [
      ['status', 'Enter', 'button:Backlog', 'Backlog|To Do✓|In Progress|Blocked|Review|Done'],
      ['assignee', ' ', 'input:text', 'Assignee'],
      ['start', 'Enter', 'input:date', 'Start date'],
      ['due', ' ', 'input:date', 'Due date'],
      ['days', 'Enter', 'input:number', 'Duration (workdays)'],
      ['progress', ' ', 'input:range', 'Progress 40%'],
      ['tags', 'Enter', 'input:text', 'Tags (comma separated)'],
    ];
    for (const [column, key, first, shows] of cases) {
      await page.focus(cell('a', column));
      await page.keyboard.press(key);
      expect(await focusInEditor(page), column).toBe(first);
      const shown = column === 'status' ? (await texts(page, '.pt-pop__opt')).join('|') : await text(page, '.pt-pop__caption');
      expect(shown, column).toBe(shows);
      await page.keyboard.press('Escape');
      await page.waitForSelector('.pt-pop', { state: 'detached' });
      // The keyboard is back on the cell, and the key did not scroll or open anything.
      expect(await page.evaluate(() => document.activeElement?.className), column).toContain(`pt-c--${column}`);
    }
    expect(await page.$eval('.pt-scroll', (e) => e.scrollTop)).toBe(0);

    // The priority cell itself takes no focus and does nothing; its button opens the editor under it.
    expect(await page.$eval(cell('a', 'priority'), (e) => e.tabIndex)).toBe(-1);
    const box = (await page.locator(cell('a', 'priority')).boundingBox())!;
    await page.mouse.click(box.x + box.width - 3, box.y + box.height / 2);
    expect(await page.locator('.pt-pop, .pd-root').count()).toBe(0);
    await page.click(`${cell('a', 'priority')} .pt-prio`);
    expect(await focusInEditor(page)).toBe('button:⚑Urgent');
    expect(await texts(page, '.pt-pop__opt')).toEqual(['⚑Urgent', '⚑High✓', '⚑Normal', '⚑Low']);
    const button = (await page.locator(`${cell('a', 'priority')} .pt-prio`).boundingBox())!;
    const pop = (await page.locator('.pt-pop').boundingBox())!;
    expect([pop.x - button.x, pop.y - (button.y + button.height + 4)].map(Math.round)).toEqual([0, 0]);
    await page.click('.pt-pop__opt:has-text("Urgent")');
    await answered(rig.svc, 'PUT', META, 1);
    expect(bodies(rig.svc, 'PUT', META)[0].meta.priority).toBe('urgent');
    expect(await page.locator('.pd-root').count()).toBe(0);
    await page.close();
  });

  it('writes what each editor commits, removing fields left empty', async () => {
    plan();
    const page = await tablePage();
    const edit = async (column: string, act: () => Promise<void>) => {
      await page.click(cell('a', column));
      await focusInEditor(page);
      await act();
      await page.waitForSelector('.pt-pop', { state: 'detached' });
    };
    const typeAndSave = (column: string, typed: string) =>
      edit(column, async () => {
        await page.fill('.pt-pop__input', typed);
        await page.keyboard.press('Enter');
      });
    await edit('status', () => page.click('.pt-pop__opt:has-text("Review")'));
    await typeAndSave('assignee', '  Kim Lee ');
    await typeAndSave('days', '2.6');
    await typeAndSave('tags', 'a , , b');
    await edit('progress', () => page.keyboard.press('ArrowRight'));
    await edit('start', () => page.click('.pt-pop button:has-text("Clear")'));
    await typeAndSave('assignee', '   ');
    await typeAndSave('days', '0');
    await typeAndSave('tags', ',,,');
    await answered(rig.svc, 'PUT', META, 9);
    expect(bodies(rig.svc, 'PUT', META).map((b) => b.meta)).toEqual([
      { status: 'review', order: 0, priority: 'high', assignee: 'Ada Roux', duration: 2, tags: ['ops', 'q3'], progress: 40, start: '2026-03-02' },
      { status: 'review', order: 0, priority: 'high', assignee: 'Kim Lee', duration: 2, tags: ['ops', 'q3'], progress: 40, start: '2026-03-02' },
      { status: 'review', order: 0, priority: 'high', assignee: 'Kim Lee', duration: 3, tags: ['ops', 'q3'], progress: 40, start: '2026-03-02' },
      { status: 'review', order: 0, priority: 'high', assignee: 'Kim Lee', duration: 3, tags: ['a', 'b'], progress: 40, start: '2026-03-02' },
      { status: 'review', order: 0, priority: 'high', assignee: 'Kim Lee', duration: 3, tags: ['a', 'b'], progress: 45, start: '2026-03-02' },
      { status: 'review', order: 0, priority: 'high', assignee: 'Kim Lee', duration: 3, tags: ['a', 'b'], progress: 45 },
      { status: 'review', order: 0, priority: 'high', duration: 3, tags: ['a', 'b'], progress: 45 },
      { status: 'review', order: 0, priority: 'high', tags: ['a', 'b'], progress: 45 },
      { status: 'review', order: 0, priority: 'high', progress: 45 },
    ]);
    expect(await texts(page, `.pt-row[data-id="a"] td`)).toEqual(['', 'Alpha', 'Review', '⚑ High', '—', '—', '—', '—', '', '+']);
    expect(await page.$eval(`${cell('a', 'progress')} .pt-bar`, (e) => e.getAttribute('title'))).toBe('45%');
    await page.close();
  });

  it('closes an open editor and clears the selection with one Escape; the layer behind it closes it too', async () => {
    plan();
    const page = await tablePage();
    await page.click(`.pt-row[data-id="b"] .pt-sel`);
    await page.click(`.pt-row[data-id="a"] .pt-sel`, { modifiers: ['Shift'] });
    expect(await text(page, '.ps-selbar span')).toBe('2 selected');
    expect(await page.$$eval('.pt-row.is-sel', (els) => els.map((e) => e.getAttribute('data-id')))).toEqual(['a', 'b']);
    await page.click(cell('b', 'tags'));
    await focusInEditor(page);
    await page.keyboard.type('draft');
    await page.keyboard.press('Escape');
    await page.waitForSelector('.pt-pop', { state: 'detached' });
    await page.waitForSelector('.ps-selbar', { state: 'detached' });
    // A click on the layer closes the editor and reaches nothing under it.
    await page.click(cell('a', 'status'));
    await focusInEditor(page);
    // Beside the editor, over the table's rows.
    const pop = (await page.locator('.pt-pop').boundingBox())!;
    await page.mouse.click(pop.x + pop.width + 40, pop.y + 20);
    await page.waitForSelector('.pt-pop', { state: 'detached' });
    expect(await page.locator('.pd-root').count()).toBe(0);
    expect(bodies(rig.svc, 'PUT', META)).toEqual([]);
    await page.close();
  });
});

describe('rows', () => {
  it('reorders inside a section, ignores a drop on another section, and gives a risk no done toggle', async () => {
    const plan = setPlan(rig.svc, [
      todo('a', 'A', { order: 0 }),
      todo('b', 'B', { order: 1 }),
      todo('c', 'C', { order: 2 }),
      { id: 'x', title: 'X', meta: { status: 'blocked', order: 3 } },
      { id: 'r', type: 'risk', title: 'Risky', meta: { status: 'blocked', order: 4 }, risk: { severity: 'high' } },
    ]);
    const page = await tablePage();
    const row = (id: string) => page.locator(`.pt-row[data-id="${id}"]`);
    await row('x').dragTo(row('a'));
    await row('c').dragTo(row('a'));
    await answered(rig.svc, 'PUT', META, 3);
    // Only the second drop was taken.
    expect(bodies(rig.svc, 'PUT', META).map((b) => [b.id, b.meta.order])).toEqual([['c', 0], ['a', 1], ['b', 2]]);
    expect(await page.$$eval('.pt-row .pt-title', (els) => els.map((e) => e.textContent))).toEqual(['C', 'A', 'B', 'X', 'Risky']);
    expect(await page.locator('.pt-row.is-drop').count()).toBe(0);

    expect(await page.locator('.pt-row[data-id="r"] .pt-check').evaluate((e) => e.tagName)).toBe('SPAN');
    await page.click('.pt-row[data-id="r"] .pt-check');
    await page.waitForSelector('.pd-root');
    await page.keyboard.press('Escape');
    await page.click('.pt-row[data-id="x"] button.pt-check');
    expect(await page.$eval('.pt-row[data-id="x"] button.pt-check', (e) => [e.getAttribute('aria-label'), e.closest('tr')!.className])).toEqual(['Mark not done', 'pt-row is-done']);
    await answered(rig.svc, 'PATCH', NEXT, 1);
    expect(bodies(rig.svc, 'PATCH', NEXT)).toEqual([{ source: plan[3].source, line: plan[3].line, checked: true }]);
    await page.close();
  });

  it('draws only the rows in view at 38 px under a head and footer that stay, indents children, and collapses sections', async () => {
    const items: FixtureItem[] = [];
    for (let i = 0; i < 400; i++) items.push(todo(`t${i}`, `Task ${i}`, { order: i, duration: 1, progress: i < 2 ? 50 : 0, parent: i === 1 ? 't0' : i === 2 ? 't1' : i === 3 ? 'gone' : undefined }, { checked: i >= 398 }));
    items.push({ id: 'd', title: 'Done one', meta: { status: 'done', order: 400 } });
    setPlan(rig.svc, items);
    const page = await tablePage();
    const drawn = await page.locator('.pt-row').count();
    expect(drawn).toBeGreaterThan(15);
    expect(drawn).toBeLessThan(60);
    const heights = await page.$$eval('.pt-row, .pt-grp, .pt-h, .pt-f', (els) => [...new Set(els.map((e) => e.getBoundingClientRect().height))]);
    expect(heights).toEqual([38]);
    expect(await texts(page, '.pt-grp .pt-grp__agg')).toEqual(['2/400 done · 1% · 400d']);
    expect(await texts(page, '.pt-foot td')).toEqual(['', '401 items', '', '400d', '0%', '']);
    expect(await page.$$eval('.pt-row .pt-item', (els) => els.slice(0, 5).map((e) => getComputedStyle(e).paddingLeft))).toEqual(['0px', '16px', '32px', '16px', '0px']);

    await page.$eval('.pt-scroll', (e) => (e.scrollTop = e.scrollHeight));
    await page.waitForSelector('.pt-row[data-id="d"]');
    // Head and footer against the inside of the scrolled area.
    expect(
      await page.$eval('.pt-scroll', (el) => {
        const box = el.getBoundingClientRect();
        const top = box.top + el.clientTop;
        return [
          el.querySelector('.pt-h--item')!.getBoundingClientRect().top - top,
          top + el.clientHeight - el.querySelector('.pt-f--item')!.getBoundingClientRect().bottom,
        ].map(Math.round);
      }),
    ).toEqual([0, 0]);
    expect(await page.locator('.pt-row[data-id="t0"]').count()).toBe(0);
    expect(await texts(page, '.pt-grp .pt-grp__agg')).toEqual(['1/1 done · 100% · 0d']);

    await page.$eval('.pt-scroll', (e) => (e.scrollTop = 0));
    await page.click('.pt-grp[data-key="todo"] .pt-grp__toggle');
    expect(await page.$eval('.pt-grp[data-key="todo"] .pt-grp__toggle', (e) => e.getAttribute('aria-label'))).toBe('Expand group');
    await waitFor(async () => (await page.$$eval('.pt-row .pt-title', (els) => els.map((e) => e.textContent))).join() === 'Done one', 5_000, 'only the done row');
    expect(await text(page, '.pt-f--item')).toBe('401 items');
    await page.close();
  });
});

describe('other groupings', () => {
  it('sections a priority grouping in order of first appearance and a project grouping by project, scope or "—"', async () => {
    setPlan(rig.svc, [
      todo('a', 'A', { priority: 'low', order: 0 }),
      todo('b', 'B', { priority: 'urgent', order: 1 }, { scope: 'user' }),
      todo('c', 'C', { order: 2 }, { scope: 'master' }),
      todo('d', 'D', { priority: 'low', order: 3 }),
      todo('e', 'E', { priority: 'low', order: 4 }, { scope: '' }),
    ]);
    const page = await tablePage();
    // The probe's Table takes the plan in the order the service sends it.
    await withProbe(page, (p) => p.planViews.mountView('table', 'priority'));
    expect(await texts(page, '#probe-view .pt-grp__label')).toEqual(['Low', 'Urgent', 'Normal']);
    expect(await page.$$eval('#probe-view .pt-row .pt-title', (els) => els.map((e) => e.textContent))).toEqual(['A', 'D', 'E', 'B', 'C']);
    await withProbe(page, (p) => p.planViews.mountView('table', 'project'));
    expect(await texts(page, '#probe-view .pt-grp__label')).toEqual(['Atlas launch', 'user', 'master', '—']);
    await withProbe(page, (p) => p.planViews.mountView('table', 'none'));
    expect(await page.locator('#probe-view .pt-grp').count()).toBe(0);
    expect(await page.locator('#probe-view .pt-row').count()).toBe(5);
    await page.close();
  });
});
