// The Plan screen's own controls in the built page against the local service:
// the stored view, the focus and the shell's scope, the search and filters,
// bulk edits, reordering, the New menu, Auto-schedule, Draft with AI, a load
// answered after an edit, and the keys.
import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { localStorageOf, waitFor } from './harness';
import { answered, bodies, planPage, row, rowTitles, setPlan, usePlanRig, waitForToast, type FixtureItem } from './plan-helpers';
import { text, texts, waitForText } from './workspace-root-helpers';

const rig = usePlanRig();
const META = '/api/mobile/plan/meta';
const TASK = '/api/mobile/plan/task';
const FEATURE = '/api/mobile/plan/feature';
const PLAN = '/api/mobile/plan';
const CHAT = '/api/desktop/chat';

const todo = (id: string, title: string, meta: Record<string, unknown> = {}, extra: Partial<FixtureItem> = {}): FixtureItem => ({
  id, title, ...extra, meta: { status: 'todo', ...meta },
});

/** Answers the page's prompts in turn (null cancels); gives back the questions asked. */
function answerPrompts(page: Page, answers: Array<string | null>): string[] {
  const asked: string[] = [];
  page.on('dialog', (dialog) => {
    asked.push(dialog.message());
    const answer = answers.shift();
    void (answer === null || answer === undefined ? dialog.dismiss() : dialog.accept(answer));
  });
  return asked;
}

const menuButton = (page: Page, name: string) => page.locator(`.ps-menubtn[data-menu="${name}"]`);
const menuItem = (page: Page, label: string) => page.locator('.ps-menu .ps-menu-item', { hasText: new RegExp(`^\\s*${label.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}`) }).first();

async function choose(page: Page, menu: string, label: string): Promise<void> {
  await menuButton(page, menu).click();
  await menuItem(page, label).click();
}

const focusShown = (page: Page) => text(page, '.ps-focus .ps-tool-value');
const topBarScope = (page: Page) => text(page, '.plx-tb-proj');

async function shellProject(page: Page, name: string): Promise<void> {
  await page.click('.plx-tb-proj');
  await page.click(`.plx-pop-row:has-text("${name}")`);
  await waitForText(page, '.plx-tb-proj', name);
}

const sixPlaces: FixtureItem[] = [
  todo('a', 'Write the onboarding checklist', { tags: ['ops'] }),
  todo('b', 'Interview guide', { tags: ['t1', 't2'] }, { project: 'Field research' }),
  todo('m', 'Shared roadmap', { tags: ['t3', 't4'] }, { scope: 'master' }),
  todo('u', 'Book dentist', { tags: ['t5'] }, { scope: 'user' }),
  todo('p', 'Reading list', {}, { scope: 'personal' }),
  todo('w', 'Mira review', {}, { scope: 'users/mira' }),
  todo('x', 'NoBlank', { tags: ['gone'] }, { scope: 'master' }),
];
const ALL_TITLES = sixPlaces.map((i) => i.title);

describe('views and focus', () => {
  it('keeps another organisation\'s stored view to itself and stores a choice', async () => {
    setPlan(rig.svc, [todo('a', 'Alpha')]);
    const page = await planPage(rig, { storage: { 'lyrvan.plan.view.org_fernhill': 'gantt' } });
    expect(await text(page, '.ps-view[aria-selected="true"]')).toBe('List');
    await page.click('.ps-view:has-text("Gantt")');
    await page.waitForSelector('.pg-panes');
    expect((await localStorageOf(page))['lyrvan.plan.view.org_northwind']).toBe('gantt');
    expect((await localStorageOf(page))['lyrvan.plan.view.org_fernhill']).toBe('gantt');
    await page.close();
  });

  it('follows the shell\'s project, and a focus chosen here sets the shell\'s scope', async () => {
    setPlan(rig.svc, sixPlaces);
    const page = await planPage(rig);
    expect(await focusShown(page)).toBe('All work');
    await shellProject(page, 'Atlas launch');
    await waitFor(async () => (await focusShown(page)) === 'Atlas launch', 5_000, 'the focus on Atlas launch');
    expect(await rowTitles(page)).toEqual(['Write the onboarding checklist']);

    await choose(page, 'scope', 'Master context');
    await waitFor(async () => (await rowTitles(page)).length === 2, 5_000, 'the master items');
    expect(await rowTitles(page)).toEqual(['Shared roadmap', 'NoBlank']);
    expect([await focusShown(page), await topBarScope(page)]).toEqual(['Master context', 'All work']);

    await choose(page, 'scope', 'Just you');
    await waitFor(async () => (await focusShown(page)) === 'Just you', 5_000, 'the focus on the person');
    expect(await rowTitles(page)).toEqual(['Book dentist', 'Reading list', 'Mira review']);
    expect(await page.getAttribute('button[aria-label="Just me"]', 'aria-pressed')).toBe('true');

    await menuButton(page, 'scope').click();
    expect(await texts(page, '.ps-menu[aria-label="Focus"] .ps-menu-count')).toEqual(['1', '1']);
    await menuItem(page, 'Field research').click();
    await waitForText(page, '.plx-tb-proj', 'Field research');
    expect(await focusShown(page)).toBe('Field research');
    expect(await rowTitles(page)).toEqual(['Interview guide']);
    expect(await page.getAttribute('button[aria-label="Just me"]', 'aria-pressed')).toBe('false');
    await page.evaluate(() => (location.hash = '#/projects'));
    await waitForText(page, '.pj-chip.is-sel', 'Field research');
    await page.close();
  });
});

describe('search and filters', () => {
  it('finds titles in any case and a blank only in titles with one, narrows by tags, drops a tag the plan lost, and resets to all work', async () => {
    setPlan(rig.svc, sixPlaces);
    const page = await planPage(rig);
    expect(await page.getAttribute('.ps-search-input', 'placeholder')).toBe('Search titles…  ( / )');
    await page.fill('.ps-search-input', 'WRITE');
    await waitFor(async () => (await rowTitles(page)).length === 1, 5_000, 'one row');
    expect(await rowTitles(page)).toEqual(['Write the onboarding checklist']);
    await page.fill('.ps-search-input', ' ');
    await waitFor(async () => (await rowTitles(page)).length === 6, 5_000, 'six rows');
    expect(await rowTitles(page)).toEqual(ALL_TITLES.filter((t) => t !== 'NoBlank'));
    await page.fill('.ps-search-input', '');

    // Seven tags: the tag search shows; "gone" is on one item.
    await menuButton(page, 'filter').click();
    expect(await page.locator('input[placeholder="Find a tag…"]').count()).toBe(1);
    await page.fill('input[placeholder="Find a tag…"]', 'T');
    expect(await texts(page, '.ps-tags .ps-menu-label')).toEqual(['t1', 't2', 't3', 't4', 't5']);
    await page.fill('input[placeholder="Find a tag…"]', 'zz');
    expect(await text(page, '.ps-filter .ps-menu-note')).toBe('No tag matches “zz”.');
    await page.click('.ps-tagsearch-clear');
    await menuItem(page, 'gone').click();
    expect(await page.locator('.ps-menu[aria-label="Filter"]').count()).toBe(1);
    expect(await text(page, '.ps-menubtn[data-menu="filter"] .ps-badge')).toBe('1');
    expect(await rowTitles(page)).toEqual(['NoBlank']);

    // The tag leaves its only item: it leaves the filter too.
    await menuButton(page, 'filter').click();
    await row(page, 'NoBlank').click();
    await page.click('.pd-tag-x[aria-label="Remove gone"]');
    await answered(rig.svc, 'PUT', META, 1);
    await page.keyboard.press('Escape');
    await page.waitForSelector('.pd-root', { state: 'detached' });
    await waitFor(async () => (await rowTitles(page)).length === 7, 5_000, 'every row back');
    expect(await page.locator('.ps-menubtn[data-menu="filter"] .ps-badge').count()).toBe(0);
    await menuButton(page, 'filter').click();
    expect(await page.locator('input[placeholder="Find a tag…"]').count()).toBe(0);
    await menuButton(page, 'filter').click();

    // Reset empties the search and the focus, not the shell's scope.
    await shellProject(page, 'Atlas launch');
    await page.fill('.ps-search-input', 'zzz');
    await page.waitForSelector('.ps-nomatch');
    expect(await texts(page, '.ps-nomatch h3, .ps-nomatch p, .ps-nomatch button')).toEqual([
      'No matches', 'No items match the current search, filters or scope. Try clearing them.', 'Reset',
    ]);
    await page.click('.ps-nomatch button');
    await waitFor(async () => (await rowTitles(page)).length === 7, 5_000, 'every row after Reset');
    expect([await page.inputValue('.ps-search-input'), await focusShown(page), await topBarScope(page)]).toEqual(['', 'All work', 'Atlas launch']);
    await page.close();
  });
});

describe('bulk edits and reordering', () => {
  it('writes the chosen items one after another and counts the writes the service took', async () => {
    setPlan(rig.svc, [todo('a', 'Alpha', {}, { scope: 'master' }), todo('b', 'Beta'), todo('c', 'Gamma')]);
    const page = await planPage(rig);
    const asked = answerPrompts(page, ['soon']);
    await row(page, 'Alpha').locator('.pl-sel').click();
    await row(page, 'Beta').locator('.pl-sel').click({ modifiers: ['Shift'] });
    expect(await text(page, '.ps-selcount')).toBe('2 selected');

    // Two places, two write chains: only the surface keeps the second waiting.
    const hold = rig.svc.switches.hold({ method: 'PUT', path: META, times: 1 });
    await choose(page, 'bulk-status', 'Done');
    await hold.arrived(1);
    hold.release(0);
    await answered(rig.svc, 'PUT', META, 2);
    await waitForToast(page, 'Updated 2 items');
    const [first, second] = rig.svc.log.filter('PUT', META);
    expect(second.at).toBeGreaterThanOrEqual(first.answeredAt!);
    expect(bodies(rig.svc, 'PUT', META).map((b) => [b.id, b.meta.status])).toEqual([['a', 'done'], ['b', 'done']]);

    rig.svc.switches.respond({ method: 'PUT', path: META, status: 500, body: 'down', times: 1 });
    await choose(page, 'bulk-priority', 'High');
    await waitForToast(page, 'Updated 1 item');
    expect(rig.svc.data.plan.org_northwind.map((i: { meta: Record<string, unknown> }) => i.meta.priority ?? null)).toEqual([null, 'high', null]);

    await page.click('.ps-selbar button:has-text("Set due")');
    await waitForToast(page, 'Updated 2 items');
    expect(asked).toEqual(['Set due date (YYYY-MM-DD)']);
    expect(rig.svc.data.plan.org_northwind.map((i: { meta: Record<string, unknown> }) => i.meta.due ?? null)).toEqual(['soon', 'soon', null]);
    expect(await text(page, '.ps-selcount')).toBe('2 selected');
    await page.close();
  });

  it('switches a due-date order to manual order on a drag, with a toast, and writes the new order', async () => {
    setPlan(rig.svc, [todo('c', 'C', { order: 2 }), todo('a', 'A', { order: 0 }), todo('b', 'B', { order: 1 }), todo('d', 'D', { order: 3 })]);
    const page = await planPage(rig);
    expect(await text(page, '.ps-menubtn[data-menu="sort"] .ps-tool-value')).toBe('Due date');
    expect(await rowTitles(page)).toEqual(['C', 'A', 'B', 'D']);
    await row(page, 'D').dragTo(row(page, 'A'));
    await waitForToast(page, 'Sorted manually — drag to reorder');
    await answered(rig.svc, 'PUT', META, 4);
    expect(bodies(rig.svc, 'PUT', META).map((b) => [b.id, b.meta.order])).toEqual([['c', 0], ['d', 1], ['a', 2], ['b', 3]]);
    expect(await text(page, '.ps-menubtn[data-menu="sort"] .ps-tool-value')).toBe('Manual order');
    expect(await rowTitles(page)).toEqual(['C', 'D', 'A', 'B']);
    await page.close();
  });
});

describe('creating', () => {
  it('creates tasks and features in the focused project and opens them; a blank asks nothing more, a refusal says so', async () => {
    setPlan(rig.svc, [todo('a', 'Alpha'), todo('m', 'Shared', {}, { scope: 'master' })]);
    const page = await planPage(rig);
    const asked = answerPrompts(page, ['  Book the venue ', '   ', 'Refused one', 'Dark mode', 'Refused two']);
    expect(await page.locator('.ps-head .ps-new').count()).toBe(0);
    await choose(page, 'scope', 'Atlas launch');

    await choose(page, 'new', 'New task');
    await page.waitForSelector('.pd-root');
    expect(await text(page, '.pd-title')).toBe('Book the venue');
    await waitForToast(page, 'Task added');
    expect(bodies(rig.svc, 'POST', TASK)).toEqual([{ scope: 'project', project: 'Atlas launch', title: 'Book the venue' }]);
    await page.keyboard.press('Escape');
    await page.waitForSelector('.pd-root', { state: 'detached' });

    await choose(page, 'new', 'New task'); // blank
    rig.svc.switches.respond({ method: 'POST', path: TASK, status: 500, body: 'down', times: 1 });
    await choose(page, 'new', 'New task');
    await waitForToast(page, "Couldn't add task");
    expect(rig.svc.log.count('POST', TASK)).toBe(2);

    await choose(page, 'new', 'New feature');
    await page.waitForSelector('.pd-root');
    await waitForToast(page, 'Feature added');
    expect(await text(page, '.pd-title')).toBe('Dark mode');
    expect(bodies(rig.svc, 'POST', FEATURE)).toEqual([{ scope: 'project', project: 'Atlas launch', title: 'Dark mode' }]);
    await page.keyboard.press('Escape');
    await page.waitForSelector('.pd-root', { state: 'detached' });
    rig.svc.switches.respond({ method: 'POST', path: FEATURE, status: 500, body: 'down', times: 1 });
    await choose(page, 'new', 'New feature');
    await waitForToast(page, "Couldn't add feature");
    expect(asked).toEqual(['New task title', 'New task title', 'New task title', 'New feature request', 'New feature request']);
    await page.close();
  });
});

describe('AI actions', () => {
  it('schedules a due-only Saturday item on the Monday after, then finds nothing to do', async () => {
    // The clock stands on Monday 2 March 2026.
    setPlan(rig.svc, [
      todo('s', 'Saturday thing', { due: '2026-03-07' }),
      todo('t', 'Scheduled already', { start: '2026-03-03', due: '2026-03-03', duration: 1 }),
      todo('n', 'Undated'),
    ]);
    const page = await planPage(rig);
    await menuButton(page, 'ai').click();
    expect(await texts(page, '.ps-menu[aria-label="AI actions"] .ps-menu-head, .ps-menu[aria-label="AI actions"] .ps-menu-item')).toEqual([
      'AI actions', 'Auto-schedule', 'Draft with AI…',
    ]);
    // Refused, it says so rather than "already scheduled"; the next run writes it.
    rig.svc.switches.respond({ method: 'PUT', path: META, status: 500, body: 'down', times: 1 });
    await menuItem(page, 'Auto-schedule').click();
    await waitForToast(page, "Couldn't auto-schedule");
    await choose(page, 'ai', 'Auto-schedule');
    await waitForToast(page, 'Scheduled 1 item');
    const written = { scope: 'project', project: 'Atlas launch', id: 's', meta: { status: 'todo', due: '2026-03-09', start: '2026-03-09', duration: 1 } };
    expect(bodies(rig.svc, 'PUT', META)).toEqual([written, written]);
    await choose(page, 'ai', 'Auto-schedule');
    await waitForToast(page, 'Everything is already scheduled');
    expect(rig.svc.log.count('PUT', META)).toBe(2);
    await page.close();
  });

  it('leaves an item edited during a held run as it was edited', async () => {
    setPlan(rig.svc, [todo('a', 'First Saturday', { due: '2026-03-07' }), todo('b', 'Second Saturday', { due: '2026-03-14' })]);
    const page = await planPage(rig);
    answerPrompts(page, ['2026-03-20']);
    const hold = rig.svc.switches.hold({ method: 'PUT', path: META, times: 2 });
    await choose(page, 'ai', 'Auto-schedule');
    const [scheduled] = await hold.arrived(1);
    expect(JSON.parse(scheduled.body).id).toBe('a');
    // Meanwhile the second item gets another due date from the bulk bar.
    await row(page, 'Second Saturday').locator('.pl-sel').click();
    await page.click('.ps-selbar button:has-text("Set due")');
    hold.release(0);
    await waitForToast(page, 'Scheduled 1 item');
    const [, edit] = await hold.arrived(2);
    expect(JSON.parse(edit.body)).toMatchObject({ id: 'b', meta: { status: 'todo', due: '2026-03-20' } });
    hold.release(1);
    await waitForToast(page, 'Updated 1 item');
    expect(rig.svc.log.count('PUT', META)).toBe(2);
    expect(rig.svc.data.plan.org_northwind[1].meta).toEqual({ status: 'todo', due: '2026-03-20' });
    await page.close();
  });

  it('drafts up to 20 tasks from the reply in the scope, one after another, and says when the assistant is away', async () => {
    setPlan(rig.svc, [todo('a', 'Alpha')]);
    const page = await planPage(rig);
    answerPrompts(page, [' the launch party ', 'a quiet week']);
    await shellProject(page, 'Atlas launch');
    const reply = ['Here is a plan:', '## Week one', ...Array.from({ length: 24 }, (_, i) => `- [ ] Step ${i + 1}`)].join('\n');
    rig.svc.chat.scripts.push([{ delta: reply.slice(0, 40) }, { delta: reply.slice(40) }, { done: true }]);
    await choose(page, 'ai', 'Draft with AI…');
    await answered(rig.svc, 'POST', TASK, 20);
    await waitForToast(page, 'Drafted 20 tasks');
    expect(JSON.parse(rig.svc.log.filter('POST', CHAT)[0].body)).toEqual({
      prompt: 'Draft a task plan for: the launch party. Return ONLY a short markdown checklist, one task per line, no preamble.',
      project_id: 'prj_atlas',
      project: 'prj_atlas',
    });
    const posts = rig.svc.log.filter('POST', TASK);
    expect(posts.map((p) => JSON.parse(p.body))).toEqual([
      { scope: 'project', project: 'Atlas launch', title: 'Here is a plan:' },
      ...Array.from({ length: 19 }, (_, i) => ({ scope: 'project', project: 'Atlas launch', title: `Step ${i + 1}` })),
    ]);
    for (let i = 1; i < posts.length; i++) expect(posts[i].at).toBeGreaterThanOrEqual(posts[i - 1].answeredAt!);

    await choose(page, 'scope', 'Just you');
    rig.svc.chat.scripts.push({ status: 500, body: { error: 'down' } });
    await choose(page, 'ai', 'Draft with AI…');
    await waitForToast(page, 'AI is unavailable right now');
    expect(JSON.parse(rig.svc.log.filter('POST', CHAT)[1].body)).toEqual({
      prompt: 'Draft a task plan for: a quiet week. Return ONLY a short markdown checklist, one task per line, no preamble.',
      person: 'usr_mira',
    });
    expect(rig.svc.log.count('POST', TASK)).toBe(20);
    await page.close();
  });
});

describe('loads and keys', () => {
  it('keeps an edit the service took while a load was out, when that load answers the older plan', async () => {
    const plan = setPlan(rig.svc, [todo('a', 'Alpha')]);
    const before = JSON.parse(JSON.stringify(plan));
    const page = await planPage(rig);
    const hold = rig.svc.switches.hold({ method: 'GET', path: PLAN, times: 1 });
    await page.evaluate(() => (location.hash = '#/home'));
    await page.waitForSelector('.ps-root', { state: 'detached' });
    await page.evaluate(() => (location.hash = '#/plan'));
    await hold.arrived(1);
    await row(page, 'Alpha').click();
    await page.click('.pd-field:has(.pd-label:text-is("Status")) .pd-chip');
    await page.click('.pd-menu .ps-menu-item:has-text("Review")');
    await answered(rig.svc, 'PUT', META, 1);
    // The load's answer was read before the write: Alpha is still "To Do" in it.
    hold.fail(0, 200, { items: [...before, { ...before[0], id: 'z', title: 'Zed', line: 0, source: '', type: 'feature' }] });
    await page.waitForSelector('.pl-row[data-id="z"]');
    expect(await text(page, '.pd-field:has(.pd-label:text-is("Status")) .pd-chip')).toBe('Review');
    expect(await row(page, 'Alpha').locator('.pl-dot').getAttribute('style')).toContain('var(--warn)');
    await page.close();
  });

  it('focuses the search with "/" unless a field has the focus, and Escape closes the drawer, clears the selection, then closes the menu', async () => {
    setPlan(rig.svc, [todo('a', 'Alpha', { order: 0 }), todo('b', 'Beta', { order: 1 })]);
    const page = await planPage(rig);
    await page.keyboard.press('/');
    expect(await page.evaluate(() => document.activeElement?.classList.contains('ps-search-input'))).toBe(true);
    await page.keyboard.press('/');
    expect(await page.inputValue('.ps-search-input')).toBe('/');
    await page.fill('.ps-search-input', '');

    await row(page, 'Beta').locator('.pl-sel').click();
    await menuButton(page, 'filter').click();
    await page.focus('.pl-root');
    await page.keyboard.press('j');
    await page.keyboard.press('Enter');
    await page.waitForSelector('.pd-root');
    await page.focus('.pd-desc');
    await page.keyboard.press('/');
    expect(await page.inputValue('.pd-desc')).toBe('/');
    expect(await page.evaluate(() => document.activeElement?.classList.contains('pd-desc'))).toBe(true);

    await page.keyboard.press('Escape');
    await page.waitForSelector('.pd-root', { state: 'detached' });
    expect([await text(page, '.ps-selcount'), await page.locator('.ps-menu[aria-label="Filter"]').count()]).toEqual(['1 selected', 1]);
    await page.keyboard.press('Escape');
    await page.waitForSelector('.ps-selbar', { state: 'detached' });
    expect(await page.locator('.ps-menu[aria-label="Filter"]').count()).toBe(1);
    await page.keyboard.press('Escape');
    await page.waitForSelector('.ps-menu', { state: 'detached' });
    await page.close();
  });

  it('keeps one menu open at a time and closes it on a click beside the toolbar', async () => {
    setPlan(rig.svc, [todo('a', 'Alpha')]);
    const page = await planPage(rig);
    await menuButton(page, 'group').click();
    await menuButton(page, 'sort').click();
    expect(await page.$$eval('.ps-menu', (els) => els.map((e) => e.getAttribute('aria-label')))).toEqual(['Sort']);
    await page.click('.ps-search-input');
    expect(await page.locator('.ps-menu').count()).toBe(1);
    await page.click('.ps-title');
    await page.waitForSelector('.ps-menu', { state: 'detached' });
    await choose(page, 'group', 'Priority');
    expect(await text(page, '.ps-menubtn[data-menu="group"] .ps-tool-value')).toBe('Priority');
    await waitFor(async () => (await texts(page, '.pl-label')).join() === 'Normal', 5_000, 'the priority sections');
    await page.close();
  });
});
