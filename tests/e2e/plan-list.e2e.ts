// The Plan screen and its List view in the built page against the local
// service: body states, the stored view, sections, the keyboard, dragging,
// adding a task to a section, selection and Escape.
import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { localStorageOf, waitFor, withProbe } from './harness';
import { answered, bodies, focusedTitles, planPage, row, rowTitles, sectionLabels, setPlan, usePlanRig, type FixtureItem, waitForToast } from './plan-helpers';
import { openWorkspace, text, texts } from './workspace-root-helpers';

const rig = usePlanRig();
const META = '/api/mobile/plan/meta';
const NEXT = '/api/mobile/nextsteps';
const PLAN = '/api/mobile/plan';

const todo = (id: string, title: string, meta: Record<string, unknown> = {}, extra: Partial<FixtureItem> = {}): FixtureItem => ({
  id, title, ...extra, meta: { status: 'todo', ...meta },
});

async function focusList(page: Page): Promise<void> {
  await page.focus('.pl-root');
}

describe('Plan surface', () => {
  it('shows seven placeholder rows while the first load runs, then the empty plan', async () => {
    setPlan(rig.svc, []);
    const hold = rig.svc.switches.hold({ method: 'GET', path: PLAN, times: 1 });
    const page = await openWorkspace(rig, { route: '/plan' });
    await hold.arrived(1);
    await page.waitForSelector('.ps-skel-row');
    expect(await page.locator('.ps-skel-row').count()).toBe(7);
    hold.release(0);
    await page.waitForSelector('.ps-empty');
    expect(await texts(page, '.ps-empty h3, .ps-empty p, .ps-empty button')).toEqual([
      'Nothing planned yet',
      'Your Next Steps, risks and feature requests will appear here. Create your first task to get going.',
      'New task',
    ]);
    await page.close();
  });

  it('loads on every visit and shows the view stored for the organisation, or the List', async () => {
    setPlan(rig.svc, [todo('a', 'Alpha')]);
    // A stored view this build does not have shows the List, and stays stored.
    const page = await planPage(rig, { storage: { 'lyrvan.plan.view.org_northwind': 'timeline', 'lyrvan.plan.view.org_fernhill': 'board' } });
    expect(await text(page, '.ps-view[aria-selected="true"]')).toBe('List');
    expect(await page.locator('.pl-root[role="grid"][aria-label="Plan list"]').count()).toBe(1);
    expect((await localStorageOf(page))['lyrvan.plan.view.org_northwind']).toBe('timeline');
    expect(rig.svc.log.filter('GET', PLAN).map((e) => e.query)).toEqual(['?org=org_northwind']);
    await page.evaluate(() => (location.hash = '#/home'));
    await page.waitForSelector('.pl-root', { state: 'detached' });
    await page.evaluate(() => (location.hash = '#/plan'));
    await page.waitForSelector('.pl-row');
    // The rows of the first visit show at once; the visit still loads again.
    await waitFor(() => rig.svc.log.count('GET', PLAN) === 2, 5_000, 'the second load');
    await page.close();
  });

  it('lists items in manual order in the sections that hold any, each with its done share', async () => {
    setPlan(rig.svc, [
      todo('a', 'Second', { order: 2 }),
      todo('z', 'Zeta'),
      todo('b', 'First', { order: 0 }),
      todo('y', 'Alpha'),
      { id: 'd', title: 'Ticked', checked: true, meta: { status: 'done' } },
    ]);
    const page = await planPage(rig);
    await page.click('.ps-menubtn[data-menu="sort"]');
    await page.click('.ps-menu-item:has-text("Manual order")');
    expect(await sectionLabels(page)).toEqual(['To Do', 'Done']);
    expect(await rowTitles(page)).toEqual(['First', 'Second', 'Alpha', 'Zeta', 'Ticked']);
    expect(await texts(page, '.pl-share')).toEqual(['0%', '100%']);
    expect(await text(page, '.ps-counts')).toBe('4 open·5 total');
    await page.close();
  });

  it('gives a section of four with one done 25%, and leaves an unknown priority out of the priority sections', async () => {
    setPlan(rig.svc, [
      todo('a', 'A', { priority: 'high' }),
      todo('b', 'B', { priority: 'high' }, { checked: true }),
      todo('c', 'C', { priority: 'high' }),
      todo('d', 'D', { priority: 'high' }),
      todo('e', 'Critical one', { priority: 'critical' }),
    ]);
    const page = await planPage(rig);
    expect(await texts(page, '.pl-share')).toEqual(['20%']);
    expect(await page.$eval('.pl-meter', (e) => e.getAttribute('title'))).toBe('20% done');
    await withProbe(page, (p) => p.plan.mountList('priority'));
    expect(await texts(page, '#probe-list .pl-label')).toEqual(['High']);
    expect(await texts(page, '#probe-list .pl-share')).toEqual(['25%']);
    expect(await texts(page, '#probe-list .pl-title')).not.toContain('Critical one');
    await page.close();
  });
});

describe('keys', () => {
  const three = () => setPlan(rig.svc, [todo('t1', 'One', { order: 0 }), todo('t2', 'Two', { order: 1 }), todo('t3', 'Three', { order: 2 })]);

  it('starts at the first item with j or k, stops at both ends, and keeps the focus on the list', async () => {
    three();
    for (const first of ['j', 'k']) {
      const page = await planPage(rig);
      await focusList(page);
      await page.keyboard.press(first);
      expect(await focusedTitles(page)).toEqual(['One']);
      await page.keyboard.press('k');
      expect(await focusedTitles(page)).toEqual(['One']);
      for (let i = 0; i < 4; i++) await page.keyboard.press(i % 2 ? 'ArrowDown' : 'j');
      expect(await focusedTitles(page)).toEqual(['Three']);
      await page.keyboard.press('ArrowUp');
      expect(await focusedTitles(page)).toEqual(['Two']);
      expect(await page.evaluate(() => document.activeElement?.className)).toBe('pl-root');
      await page.close();
    }
  });

  it('walks through the rows of a collapsed section, and Enter opens the item marked', async () => {
    setPlan(rig.svc, [
      { id: 'b1', title: 'Hidden one', meta: { status: 'backlog', order: 0 } },
      { id: 'b2', title: 'Hidden two', meta: { status: 'backlog', order: 1 } },
      todo('t1', 'Shown', { order: 2 }),
    ]);
    const page = await planPage(rig);
    await page.click('.pl-group[data-key="backlog"] .pl-collapse');
    expect(await page.$eval('.pl-group[data-key="backlog"] .pl-collapse', (e) => [e.getAttribute('title'), e.getAttribute('aria-expanded')])).toEqual(['Expand', 'false']);
    expect(await rowTitles(page)).toEqual(['Shown']);
    await focusList(page);
    await page.keyboard.press('j');
    await page.keyboard.press('j');
    expect(await focusedTitles(page)).toEqual([]);
    await page.keyboard.press('Enter');
    await page.waitForSelector('.pd-root');
    expect(await text(page, '.pd-title')).toBe('Hidden two');
    await page.keyboard.press('Escape');
    await page.waitForSelector('.pd-root', { state: 'detached' });
    await focusList(page);
    await page.keyboard.press('j');
    expect(await focusedTitles(page)).toEqual(['Shown']);
    await page.close();
  });

  it('ticks the marked task with Space, and sends a second Space only after the first was answered', async () => {
    const plan = setPlan(rig.svc, [todo('t1', 'One', { order: 0 }), todo('t2', 'Two', { order: 1 })]);
    const page = await planPage(rig);
    const hold = rig.svc.switches.hold({ method: 'PATCH', path: NEXT, times: 1 });
    await focusList(page);
    await page.keyboard.press('j');
    await page.keyboard.press(' ');
    const [first] = await hold.arrived(1);
    expect(JSON.parse(first.body)).toEqual({ source: plan[0].source, line: plan[0].line, checked: true });
    expect(await row(page, 'One').getAttribute('class')).toContain('is-done');
    await page.keyboard.press(' ');
    expect(await row(page, 'One').getAttribute('class')).not.toContain('is-done');
    hold.release(0);
    await answered(rig.svc, 'PATCH', NEXT, 2);
    const [a, b] = rig.svc.log.filter('PATCH', NEXT);
    expect(b.at).toBeGreaterThanOrEqual(a.answeredAt!);
    expect(JSON.parse(b.body)).toEqual({ source: plan[0].source, line: plan[0].line, checked: false });
    expect(rig.svc.data.vault.org_northwind[plan[0].source as string].content.toString()).toContain('- [ ] One');
    await page.close();
  });

  it('keeps Space from scrolling the list and does nothing with it on a risk', async () => {
    const items: FixtureItem[] = [{ id: 'r1', type: 'risk', title: 'A risk', meta: { status: 'todo', order: 0 }, risk: { severity: 'high' } }];
    for (let i = 1; i < 40; i++) items.push(todo(`t${i}`, `Task ${String(i).padStart(2, '0')}`, { order: i }));
    const plan = setPlan(rig.svc, items);
    const page = await planPage(rig);
    expect(await page.locator('.pl-row[data-id="r1"] button.pl-check').count()).toBe(0);
    await focusList(page);
    await page.keyboard.press('j');
    await page.keyboard.press(' ');
    await page.keyboard.press('j');
    await page.keyboard.press(' ');
    await answered(rig.svc, 'PATCH', NEXT, 1);
    expect(bodies(rig.svc, 'PATCH', NEXT)).toEqual([{ source: plan[1].source, line: plan[1].line, checked: true }]);
    expect(rig.svc.log.count('PUT', META)).toBe(0);
    expect(await page.$eval('.pl-root', (e) => e.scrollTop)).toBe(0);
    expect(await page.evaluate(() => [window.scrollY, document.querySelector('.plx-surface-area')!.scrollTop])).toEqual([0, 0]);
    await page.close();
  });

  it('leaves a "j" typed into the add field to the field', async () => {
    three();
    const page = await planPage(rig);
    await page.click('.pl-group[data-key="todo"] .pl-add');
    await page.waitForSelector('.pl-addinput:focus');
    await page.keyboard.type('j');
    expect(await page.$eval('.pl-addinput', (e) => (e as HTMLInputElement).value)).toBe('j');
    expect(await focusedTitles(page)).toEqual([]);
    await page.keyboard.press('Escape');
    await page.waitForSelector('.pl-addinput', { state: 'detached' });
    expect(rig.svc.log.count('POST', '/api/mobile/plan/task')).toBe(0);
    await page.close();
  });
});

describe('dragging and adding', () => {
  it('writes the order of the rows a drop moved, and nothing for a drop on another section', async () => {
    setPlan(rig.svc, [
      todo('a', 'A', { order: 0 }), todo('b', 'B', { order: 1 }), todo('c', 'C', { order: 2 }), todo('d', 'D', { order: 3 }),
      { id: 'x', title: 'X', meta: { status: 'blocked', order: 4 } },
    ]);
    const page = await planPage(rig);
    await row(page, 'D').dragTo(row(page, 'B'));
    await answered(rig.svc, 'PUT', META, 3);
    expect(bodies(rig.svc, 'PUT', META).map((b) => [b.id, b.meta.order])).toEqual([['d', 1], ['b', 2], ['c', 3]]);
    expect(await rowTitles(page)).toEqual(['A', 'D', 'B', 'C', 'X']);
    await row(page, 'X').dragTo(row(page, 'A'));
    await row(page, 'A').dragTo(row(page, 'D')); // onto the row below: the order stays, nothing to write
    await row(page, 'C').dragTo(row(page, 'A'));
    await answered(rig.svc, 'PUT', META, 7);
    expect(bodies(rig.svc, 'PUT', META).slice(3).map((b) => [b.id, b.meta.order])).toEqual([['c', 0], ['a', 1], ['d', 2], ['b', 3]]);
    expect(await page.locator('.pl-row.is-drop').count()).toBe(0);
    await page.close();
  });

  it('adds a task in "Blocked": the task, then its status, then the drawer; blanks send nothing', async () => {
    setPlan(rig.svc, [{ id: 'x', title: 'Stuck', meta: { status: 'blocked' } }]);
    const page = await planPage(rig);
    await page.click('.pl-group[data-key="blocked"] .pl-add');
    await page.waitForSelector('.pl-addinput:focus');
    expect(await page.$eval('.pl-addinput', (e) => (e as HTMLInputElement).placeholder)).toBe('Task title…');
    await page.keyboard.type('   ');
    await page.keyboard.press('Enter');
    await page.waitForSelector('.pl-addinput', { state: 'detached' });
    // A refused add gives the typed title back with a toast; the next Enter adds it.
    rig.svc.switches.respond({ method: 'POST', path: '/api/mobile/plan/task', status: 500, body: { error: 'down' }, times: 1 });
    await page.click('.pl-group[data-key="blocked"] .pl-add');
    await page.waitForSelector('.pl-addinput:focus');
    await page.keyboard.type(' Call the printer ');
    await page.keyboard.press('Enter');
    await waitForToast(page, "Couldn't add task");
    await page.waitForSelector('.pl-addinput');
    expect(await page.$eval('.pl-addinput', (e) => (e as HTMLInputElement).value)).toBe(' Call the printer ');
    await page.focus('.pl-addinput');
    await page.keyboard.press('Enter');
    await page.waitForSelector('.pd-root');
    expect(await text(page, '.pd-title')).toBe('Call the printer');
    await answered(rig.svc, 'PUT', META, 1);
    const post = rig.svc.log.filter('POST', '/api/mobile/plan/task').at(-1)!;
    const [put] = rig.svc.log.filter('PUT', META);
    expect(rig.svc.log.count('POST', '/api/mobile/plan/task')).toBe(2);
    expect(JSON.parse(post.body)).toEqual({ scope: 'project', project: 'Atlas launch', title: 'Call the printer' });
    expect(JSON.parse(put.body)).toMatchObject({ meta: { status: 'blocked' } });
    expect(put.at).toBeGreaterThanOrEqual(post.answeredAt!);
    await waitFor(async () => (await page.$eval('.pd-chip', (e) => e.textContent)) === 'Blocked', 5_000, 'the drawer to show "Blocked"');
    await page.close();
  });
});

describe('selection and Escape', () => {
  it('closes the drawer with Escape from inside its fields, then clears the selection', async () => {
    setPlan(rig.svc, [todo('a', 'A', { order: 0 }), todo('b', 'B', { order: 1 })]);
    const page = await planPage(rig);
    await row(page, 'A').locator('.pl-sel').click();
    await row(page, 'B').locator('.pl-sel').click({ modifiers: ['Shift'] });
    expect(await text(page, '.ps-selbar span')).toBe('2 selected');
    await row(page, 'B').locator('.pl-sel').click();
    expect(await text(page, '.ps-selbar span')).toBe('1 selected');
    expect(await row(page, 'B').getAttribute('class')).toContain('is-sel');
    await row(page, 'A').click();
    await page.click('.pd-desc');
    await page.keyboard.press('Escape');
    await page.waitForSelector('.pd-root', { state: 'detached' });
    expect(await text(page, '.ps-selbar span')).toBe('1 selected');
    await page.keyboard.press('Escape');
    await page.waitForSelector('.ps-selbar', { state: 'detached' });
    await page.close();
  });
});
