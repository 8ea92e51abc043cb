// The Plan's Board view in the built page against the local service: its
// columns by status, what a drop on a column or a card writes under each
// grouping, adding a task to a column, and what a card shows.
import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { waitFor, withProbe } from './harness';
import { answered, bodies, planPage, setPlan, usePlanRig, waitForToast, type FixtureItem } from './plan-helpers';
import { text, texts } from './workspace-root-helpers';

const rig = usePlanRig();
const META = '/api/mobile/plan/meta';
const TASK = '/api/mobile/plan/task';
const NEXT = '/api/mobile/nextsteps';
const STORAGE = { 'lyrvan.plan.view.org_northwind': 'board' };

const task = (id: string, title: string, meta: Record<string, unknown> = {}, extra: Partial<FixtureItem> = {}): FixtureItem => ({ id, title, ...extra, meta });

/** The Board, in a window wide enough to show every status column, so a drag needs no scrolling. */
async function boardPage(): Promise<Page> {
  const page = await planPage(rig, { storage: STORAGE, rows: false });
  await page.setViewportSize({ width: 2600, height: 900 });
  await page.waitForSelector('.pb-card');
  return page;
}

const within = (scope: string) => ({
  card: (page: Page, id: string) => page.locator(`${scope} .pb-card[data-id="${id}"]`),
  head: (page: Page, key: string) => page.locator(`${scope} .pb-lane[data-key="${key}"] .pb-lane__head`),
  labels: (page: Page) => texts(page, `${scope} .pb-lane__label`),
  titles: (page: Page, key: string) => texts(page, `${scope} .pb-lane[data-key="${key}"] .pb-title`),
});
const board = within('.ps-body');
const probe = within('#probe-view');

const mount = (page: Page, groupBy: string) => withProbe(page, (p, g) => p.planViews.mountView('board', g), groupBy);
const storeItem = (page: Page, id: string) =>
  withProbe(page, (p, which) => {
    const it = p.plan.store.planItems.value.find((i: { id: string }) => i.id === which);
    return { checked: it.checked, meta: it.meta };
  }, id);
const metas = () => bodies(rig.svc, 'PUT', META).map((b) => [b.id, b.meta]);

describe('columns', () => {
  it('shows the six statuses in order even when empty, then one for another status, which takes drops; collapsed columns too', async () => {
    setPlan(rig.svc, [task('a', 'Alpha', { status: 'todo' }), task('p', 'Parked', { status: 'paused' }), task('b', 'Beta', { status: 'in-progress' })]);
    const page = await boardPage();
    expect(await page.getAttribute('.pb-board', 'aria-label')).toBe('Board columns');
    expect(await board.labels(page)).toEqual(['Backlog', 'To Do', 'In Progress', 'Blocked', 'Review', 'Done', 'paused']);
    expect(await texts(page, '.pb-lane__count')).toEqual(['0', '1', '1', '0', '0', '0', '1']);
    expect(await page.$$eval('.pb-lane', (els) => els.map((e) => [e.getAttribute('data-key'), e.querySelector('.pb-lane__empty')?.textContent ?? null]))).toEqual([
      ['backlog', 'Nothing here'],
      ['todo', null],
      ['in-progress', null],
      ['blocked', 'Nothing here'],
      ['review', 'Nothing here'],
      ['done', 'Nothing here'],
      ['paused', null],
    ]);
    expect(await texts(page, '.pb-lane[data-key="todo"] .pb-add')).toEqual(['Add']);

    await page.click('.pb-lane[data-key="backlog"] .pb-lane__toggle');
    expect(await page.$eval('.pb-lane[data-key="backlog"]', (e) => [e.className, e.getBoundingClientRect().width, e.querySelector('.pb-lane__toggle')!.getAttribute('title')])).toEqual([
      'pb-lane is-collapsed',
      240,
      'Expand',
    ]);
    expect(await page.$eval('.pb-lane[data-key="todo"]', (e) => e.getBoundingClientRect().width)).toBe(288);
    expect(await page.locator('.pb-lane[data-key="backlog"] .pb-add, .pb-lane[data-key="backlog"] .pb-lane__empty').count()).toBe(0);

    await board.card(page, 'a').dragTo(board.head(page, 'paused'));
    await board.card(page, 'b').dragTo(board.head(page, 'backlog'));
    await answered(rig.svc, 'PUT', META, 2);
    expect(metas()).toEqual([['a', { status: 'paused' }], ['b', { status: 'backlog' }]]);
    expect(await board.titles(page, 'paused')).toEqual(['Alpha', 'Parked']);
    expect(await texts(page, '.pb-lane[data-key="backlog"] .pb-lane__count')).toEqual(['1']);
    expect(await page.locator('.pb-lane.is-over, .pb-card.is-drop').count()).toBe(0);
    await page.close();
  });
});

describe('drops', () => {
  it('writes the column by status, keeps the tick apart, rewrites its own column, and moves a card dropped on a card of another column', async () => {
    setPlan(rig.svc, [
      task('d', 'Draft', { status: 'todo', order: 0 }),
      task('c', 'Ticked', { order: 1 }, { checked: true }),
      task('e', 'Edit', { status: 'todo', order: 2 }),
      task('r', 'Reviewing', { status: 'review', order: 3 }),
    ]);
    const page = await boardPage();
    expect(await board.titles(page, 'done')).toEqual(['Ticked']);
    await board.card(page, 'd').dragTo(board.head(page, 'done'));
    await board.card(page, 'c').dragTo(board.head(page, 'todo'));
    await board.card(page, 'e').dragTo(page.locator('.pb-lane[data-key="todo"] .pb-add'));
    await board.card(page, 'r').dragTo(board.card(page, 'e'));
    await answered(rig.svc, 'PUT', META, 4);
    expect(metas()).toEqual([
      ['d', { status: 'done', order: 0 }],
      ['c', { status: 'todo', order: 1 }],
      ['e', { status: 'todo', order: 2 }],
      ['r', { status: 'todo', order: 3 }],
    ]);
    // The status and the tick are apart: no checklist write, and the ticks stay as they were.
    expect(rig.svc.log.count('PATCH', NEXT)).toBe(0);
    expect([(await storeItem(page, 'd')).checked, (await storeItem(page, 'c')).checked]).toEqual([false, true]);
    expect(await board.titles(page, 'todo')).toEqual(['Ticked', 'Edit', 'Reviewing']);
    await page.close();
  });

  it('assigns, unassigns and sets a priority by column', async () => {
    setPlan(rig.svc, [task('a', 'Alpha', { assignee: 'Kim Lee', priority: 'low' }), task('b', 'Beta', { assignee: 'Ada Roux' })]);
    const page = await boardPage();
    await mount(page, 'assignee');
    expect(await probe.labels(page)).toEqual(['Ada Roux', 'Kim Lee']);
    await probe.card(page, 'a').dragTo(probe.head(page, 'Ada Roux'));
    await answered(rig.svc, 'PUT', META, 1);
    await waitFor(async () => (await probe.labels(page)).join() === 'Ada Roux', 5_000, 'one assignee left');
    // Now from the only column onto its own free area: the same assignee again.
    await probe.card(page, 'b').dragTo(page.locator('#probe-view .pb-lane[data-key="Ada Roux"] .pb-add'));
    await answered(rig.svc, 'PUT', META, 2);
    await withProbe(page, (p) => p.plan.store.updatePlanMeta('b', { assignee: undefined }));
    await answered(rig.svc, 'PUT', META, 3);
    expect(await probe.labels(page)).toEqual(['Unassigned', 'Ada Roux']);
    await probe.card(page, 'a').dragTo(probe.head(page, ''));
    await mount(page, 'priority');
    expect(await probe.labels(page)).toEqual(['Urgent', 'High', 'Normal', 'Low']);
    await probe.card(page, 'b').dragTo(probe.head(page, 'urgent'));
    await answered(rig.svc, 'PUT', META, 5);
    const puts = bodies(rig.svc, 'PUT', META);
    expect(puts.map((b) => [b.id, b.meta])).toEqual([
      ['a', { assignee: 'Ada Roux', priority: 'low' }],
      ['b', { assignee: 'Ada Roux' }],
      ['b', {}],
      ['a', { priority: 'low' }],
      ['b', { priority: 'urgent' }],
    ]);
    expect('assignee' in puts[3].meta).toBe(false);
    await page.close();
  });

  it('by project, scope or none: moves nothing across columns, and reorders inside one', async () => {
    const fixture = () => {
      setPlan(rig.svc, [
        task('a1', 'A one', { order: 0 }),
        task('b1', 'B one', { order: 1 }, { project: 'Beacon' }),
        task('a2', 'A two', { order: 2 }),
        task('a3', 'A three', { order: 3 }),
        task('u1', 'Mine', { order: 4 }, { scope: 'user' }),
      ]);
      rig.svc.log.clear();
    };
    // Writes of different projects need not arrive in the order they were made.
    const orders = () => metas().map(([id, m]) => [id, m.order]).sort((x, y) => String(x[0]).localeCompare(String(y[0])));
    const page = await boardPage();

    fixture();
    await mount(page, 'project');
    expect(await probe.labels(page)).toEqual(['No project', 'Atlas launch', 'Beacon']);
    await probe.card(page, 'b1').dragTo(probe.head(page, 'Atlas launch'));
    await probe.card(page, 'b1').dragTo(probe.card(page, 'a1'));
    // An edit shows at once, so a move would show before any request.
    expect(await probe.titles(page, 'Beacon')).toEqual(['B one']);
    expect(await page.locator('#probe-view .pb-lane.is-over, #probe-view .pb-card.is-drop').count()).toBe(0);
    await probe.card(page, 'a3').dragTo(probe.card(page, 'a1'));
    await answered(rig.svc, 'PUT', META, 2);
    expect(orders()).toEqual([['a1', 1], ['a3', 0]]);

    fixture();
    await mount(page, 'scope');
    expect(await probe.labels(page)).toEqual(['project', 'user']);
    await probe.card(page, 'u1').dragTo(probe.head(page, 'project'));
    await probe.card(page, 'u1').dragTo(probe.card(page, 'a2'));
    expect(await probe.titles(page, 'user')).toEqual(['Mine']);
    await probe.card(page, 'a3').dragTo(probe.card(page, 'b1'));
    await answered(rig.svc, 'PUT', META, 3);
    expect(orders()).toEqual([['a2', 3], ['a3', 1], ['b1', 2]]);

    fixture();
    await mount(page, 'none');
    expect(await probe.labels(page)).toEqual(['All items']);
    await probe.card(page, 'a1').dragTo(probe.head(page, 'all'));
    await probe.card(page, 'u1').dragTo(probe.card(page, 'b1'));
    await answered(rig.svc, 'PUT', META, 4);
    expect(orders()).toEqual([['a2', 3], ['a3', 4], ['b1', 2], ['u1', 1]]);
    await page.close();
  });
});

describe('drags in a row', () => {
  it("a drag that began before the last one's end reached the page still drops", async () => {
    setPlan(rig.svc, [task('a', 'Alpha', { status: 'todo' }), task('b', 'Beta', { status: 'todo' })]);
    const page = await boardPage();
    // The browser may deliver a drag's end after the next drag's start: A's
    // end comes in the middle of B's drag here.
    await page.evaluate(() => {
      const at = (sel: string) => document.querySelector(`.ps-body ${sel}`)!;
      const fire = (sel: string, type: string) => at(sel).dispatchEvent(new DragEvent(type, { bubbles: true, cancelable: true, dataTransfer: new DataTransfer() }));
      fire('.pb-card[data-id="a"]', 'dragstart');
      fire('.pb-card[data-id="b"]', 'dragstart');
      fire('.pb-card[data-id="a"]', 'dragend');
      fire('.pb-lane[data-key="review"]', 'dragover');
      fire('.pb-lane[data-key="review"]', 'drop');
      fire('.pb-card[data-id="b"]', 'dragend');
    });
    await answered(rig.svc, 'PUT', META, 1);
    expect(metas()).toEqual([['b', { status: 'review' }]]);
    expect(await board.titles(page, 'review')).toEqual(['Beta']);
    await page.close();
  });
});

describe('adding', () => {
  it('in "Review": the task, then its status, then the drawer; a refused add gives the title back', async () => {
    setPlan(rig.svc, [task('x', 'Existing', { status: 'todo' })]);
    const page = await boardPage();
    rig.svc.switches.respond({ method: 'POST', path: TASK, status: 500, body: { error: 'down' }, times: 1 });
    await page.click('.pb-lane[data-key="review"] .pb-add');
    await page.waitForSelector('.pb-addinput:focus');
    expect(await page.getAttribute('.pb-addinput', 'placeholder')).toBe('Task title…');
    await page.keyboard.type('Proofread');
    await page.keyboard.press('Enter');
    await waitForToast(page, "Couldn't add task");
    await page.waitForSelector('.pb-lane[data-key="review"] .pb-addinput');
    expect(await page.inputValue('.pb-addinput')).toBe('Proofread');

    const hold = rig.svc.switches.hold({ method: 'PUT', path: META, times: 1 });
    await page.focus('.pb-addinput');
    await page.keyboard.press('Enter');
    const [put] = await hold.arrived(1);
    const post = rig.svc.log.filter('POST', TASK).at(-1)!;
    expect(JSON.parse(post.body)).toEqual({ scope: 'project', project: 'Atlas launch', title: 'Proofread' });
    expect(JSON.parse(put.body).meta).toEqual({ status: 'review' });
    expect(put.at).toBeGreaterThanOrEqual(post.answeredAt!);
    // The drawer waits for the status.
    expect(await page.locator('.pd-root').count()).toBe(0);
    hold.release(0);
    await page.waitForSelector('.pd-root');
    expect(await text(page, '.pd-title')).toBe('Proofread');
    expect(await board.titles(page, 'review')).toEqual(['Proofread']);
    await page.close();
  });

  it('in a project column: created in that project with no further write', async () => {
    setPlan(rig.svc, [task('a', 'Alpha'), task('b', 'Beacon work', {}, { project: 'Beacon' })]);
    const page = await boardPage();
    await mount(page, 'project');
    await page.click('#probe-view .pb-lane[data-key="Beacon"] .pb-add');
    await page.waitForSelector('.pb-addinput:focus');
    await page.keyboard.type('Order banners');
    await page.keyboard.press('Enter');
    await waitFor(() => withProbe(page, (p) => p.planViews.opened.join() === 'Order banners'), 5_000, 'the new task to open');
    expect(bodies(rig.svc, 'POST', TASK)).toEqual([{ scope: 'project', project: 'Beacon', title: 'Order banners' }]);
    expect(rig.svc.log.count('PUT', META)).toBe(0);
    expect(await probe.titles(page, 'Beacon')).toEqual(['Beacon work', 'Order banners']);
    await page.close();
  });
});

describe('cards', () => {
  it('shows flag, avatar, due or overdue, the kind, progress above 0 and four tags; selects, additively with Shift, and opens', async () => {
    setPlan(rig.svc, [
      task('a', 'Late', { status: 'todo', priority: 'urgent', assignee: 'zov-duduvode king', due: '2026-02-10', progress: 30, tags: ['a', 'b', 'c', 'd', 'e'], order: 0 }),
      task('b', 'Soon', { status: 'todo', start: '2026-03-04', duration: 2, order: 1 }, { type: 'feature' }),
      task('c', 'Late but done', { status: 'done', due: '2026-02-10', order: 2 }, { checked: true }),
      task('r', '', { status: 'todo', priority: 'critical', order: 3 }, { type: 'risk' }),
    ]);
    const page = await boardPage();
    const look = (id: string) =>
      page.$eval(`.pb-card[data-id="${id}"]`, (card) => {
        const q = (s: string) => card.querySelector(s);
        const bar = q('.pb-progress');
        return {
          title: q('.pb-title')!.textContent,
          flag: q('.pb-flag') ? [q('.pb-flag')!.textContent, q('.pb-flag')!.getAttribute('title')] : null,
          avatar: q('.pb-avatar') ? [q('.pb-avatar')!.textContent, q('.pb-avatar')!.getAttribute('title')] : null,
          due: q('.pb-due') ? [q('.pb-due')!.textContent, q('.pb-due')!.getAttribute('title'), q('.pb-due')!.className] : null,
          kind: q('.pb-kind')?.textContent ?? null,
          progress: bar ? [bar.getAttribute('role'), bar.getAttribute('aria-valuenow')] : null,
          tags: [...card.querySelectorAll('.pb-tag')].map((t) => t.textContent),
          fits: card.scrollHeight <= card.clientHeight,
        };
      });
    expect(await look('a')).toEqual({
      title: 'Late', flag: ['U', 'Urgent priority'], avatar: ['ZD', 'zov-duduvode king'], due: ['02-10', 'Overdue', 'pb-due is-overdue'],
      kind: null, progress: ['progressbar', '30'], tags: ['a', 'b', 'c', 'd'], fits: true,
    });
    expect(await look('b')).toEqual({ title: 'Soon', flag: ['N', 'Normal priority'], avatar: null, due: ['03-05', 'Due', 'pb-due'], kind: 'Feature', progress: null, tags: [], fits: true });
    expect(await look('c')).toMatchObject({ due: ['02-10', 'Due', 'pb-due'], progress: ['progressbar', '100'], fits: true });
    expect(await look('r')).toMatchObject({ title: 'Untitled', flag: null, kind: 'Risk', progress: null, fits: true });

    await page.click('.pb-card[data-id="a"] .pb-sel');
    await page.click('.pb-card[data-id="b"] .pb-sel', { modifiers: ['Shift'] });
    expect(await text(page, '.ps-selbar span')).toBe('2 selected');
    expect(await page.$$eval('.pb-card.is-sel .pb-sel', (els) => els.map((e) => e.getAttribute('aria-pressed')))).toEqual(['true', 'true']);
    await page.click('.pb-card[data-id="b"] .pb-sel');
    expect(await text(page, '.ps-selbar span')).toBe('1 selected');
    expect(await page.locator('.pd-root').count()).toBe(0);

    await page.focus('.pb-card[data-id="b"]');
    await page.keyboard.press('Enter');
    await page.waitForSelector('.pd-root');
    expect(await text(page, '.pd-title')).toBe('Soon');
    await page.close();
  });

  it('draws only the cards in view in a long column', async () => {
    const items: FixtureItem[] = [];
    for (let i = 0; i < 300; i++) items.push(task(`t${i}`, `Task ${i}`, { status: 'todo', order: i, tags: i % 2 ? ['x'] : [] }));
    setPlan(rig.svc, items);
    const page = await boardPage();
    const drawn = await page.locator('.pb-card').count();
    expect(drawn).toBeGreaterThan(5);
    expect(drawn).toBeLessThan(40);
    await page.$eval('.pb-lane[data-key="todo"] .pb-lane__cards', (e) => (e.scrollTop = e.scrollHeight));
    await page.waitForSelector('.pb-card[data-id="t299"]');
    expect(await page.locator('.pb-card[data-id="t0"]').count()).toBe(0);
    await page.close();
  });
});
