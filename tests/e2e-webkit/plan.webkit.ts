// Plan in the real program: the List shows the sample plan by status, a task
// added to a section opens in the drawer, and its fields are written as they
// are left, the Due date among them. WebKit's date field is edited one part
// at a time (month, day, year) and writes on every part, unlike Chromium's.
// Then the Gantt draws the schedule and a bar moved by real pointer input
// writes its new dates.
// The Table edits in place and writes a typed date on Enter; the Board adds a
// task to a column.
import { expect, it } from 'vitest';
import { useLane, type Program } from './lane';

const lane = useLane();
const META = '/api/mobile/plan/meta';
// Writes are answered in the service's own time, slower on a busy machine.
const SETTLED = { timeout: 15_000 };

const metaOf = (app: Program, title: string) => app.service.data.plan.org_northwind.find((i: { title: string }) => i.title === title)?.meta;
const idOf = (app: Program, title: string) => app.service.data.plan.org_northwind.find((i: { title: string }) => i.title === title)?.id;

it('loads the List, adds a task to a section, saves its fields from the drawer, and moves a bar in the Gantt', async () => {
  const app = await lane.start();
  await app.connectWithToken();
  await app.route('/plan');
  await app.find({ role: 'grid', name: 'Plan list' });
  expect(await app.texts('.pl-label')).toEqual(['Backlog', 'To Do', 'In Progress', 'Done']);
  expect(await app.texts('.pl-title')).toEqual([
    'Launch date depends on one contractor',
    'Offline notes',
    'Record the product walkthrough',
    'Weekly review template',
    'Write the onboarding checklist',
    'Customer onboarding',
    'Summarise interview round 2',
  ]);
  expect(await app.texts('.pl-share')).toEqual(['0%', '0%', '0%', '100%']);

  // Adding to "To Do": the task, its section's status, then the drawer on it.
  await app.click({ role: 'button', name: 'Add task', within: '.pl-group[data-key="todo"]' });
  await app.type('.pl-addinput:focus', 'Launch email');
  await app.press('Enter');
  await app.find({ role: 'dialog', name: 'Launch email' });
  expect(app.service.log.count('POST', '/api/mobile/plan/task')).toBe(1);
  await expect.poll(() => metaOf(app, 'Launch email'), SETTLED).toEqual({ status: 'todo' });

  // Typed text is written, trimmed, when its field is left; typing is slow
  // under WebDriver, so the texts are short.
  await app.type('.pd-desc', ' Draft v1 ');
  await app.type('input[placeholder="Unassigned"]', 'Ada');
  await expect.poll(() => metaOf(app, 'Launch email')?.description, SETTLED).toBe('Draft v1');

  // The Due field: the part under the pointer takes the typed digits; the
  // arrow keys walk to the others. Each part's change is a write of its own.
  const [, due] = await app.findAll('.pd-fields input[type="date"]');
  await app.click(due);
  await app.press('ArrowLeft', 'ArrowLeft');
  await app.press('0', '3', 'ArrowRight', '1', '5', 'ArrowRight', '2', '0', '2', '7');
  expect(await app.evaluate((el: HTMLInputElement) => el.value, due as unknown as HTMLInputElement)).toBe('2027-03-15');
  await expect.poll(() => metaOf(app, 'Launch email')?.due, SETTLED).toBe('2027-03-15');

  // Escape closes the drawer and the assignee typed in it is written then.
  await app.press('Escape');
  await app.gone('.pd-root');
  await expect.poll(() => metaOf(app, 'Launch email'), SETTLED).toEqual({
    status: 'todo',
    description: 'Draft v1',
    assignee: 'Ada',
    due: '2027-03-15',
  });
  const last = JSON.parse(app.service.log.filter('PUT', META).at(-1)!.body);
  expect(last.meta).toEqual(metaOf(app, 'Launch email'));
  expect(await app.texts('.pl-group[data-key="todo"] .pl-title')).toContain('Launch email');
  await app.screenshot('after-edit');

  // The Gantt: the walkthrough waits on the checklist, so its bar starts where the checklist's ends.
  await app.click({ role: 'tab', name: 'Gantt' });
  await app.find('.pg-bar[data-id="tsk_2"]');
  expect((await app.texts('.pg-lrow .pg-ttl')).slice(0, 2)).toEqual(['Write the onboarding checklist', 'Record the product walkthrough']);
  const boxOf = (id: string) =>
    app.evaluate((sel: string) => {
      const r = document.querySelector(sel)!.getBoundingClientRect();
      return { x: r.x, y: r.y, width: r.width, height: r.height };
    }, `.pg-bar[data-id="${id}"]`);
  const [first, second] = [await boxOf('tsk_1'), await boxOf('tsk_2')];
  expect(second.x).toBeGreaterThanOrEqual(first.x + first.width - 0.5);
  expect(await app.findAll('.pg-arrow[data-from="tsk_1"][data-to="tsk_2"]')).toHaveLength(1);

  // Three days on at week zoom (13 px a day), pressed clear of the grip and the link handle.
  const writes = app.service.log.count('PUT', META);
  const shown = await app.text('.pg-lrow[data-id="tsk_2"] .pg-dates');
  const at = { x: Math.round(second.x + 4), y: Math.round(second.y + second.height / 2) };
  const to = (x: number, duration: number) => ({ type: 'pointerMove', origin: 'viewport', x, y: at.y, duration });
  await app.session.command('POST', '/actions', {
    actions: [{
      type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' },
      actions: [to(at.x, 0), { type: 'pointerDown', button: 0 }, to(at.x + 20, 80), to(at.x + 39, 80), { type: 'pointerUp', button: 0 }],
    }],
  });
  await app.session.command('DELETE', '/actions');
  await expect.poll(() => app.service.log.count('PUT', META), SETTLED).toBe(writes + 1);
  const moved = JSON.parse(app.service.log.filter('PUT', META).at(-1)!.body);
  expect(moved.id).toBe('tsk_2');
  await expect.poll(() => app.text('.pg-lrow[data-id="tsk_2"] .pg-dates'), SETTLED).toBe(`${moved.meta.start.slice(5)} → ${moved.meta.due.slice(5)}`);
  expect(await app.text('.pg-lrow[data-id="tsk_2"] .pg-dates')).not.toBe(shown);
  await app.screenshot('gantt');
});

it('edits in the Table, a typed Due date on Enter only, and adds a task to a Board column', async () => {
  const app = await lane.start();
  await app.connectWithToken();
  await app.route('/plan');
  await app.click({ role: 'tab', name: 'Table' });
  await app.find('.pt-table');
  // Sections in the order their first items come (manual order, then title).
  expect(await app.texts('.pt-grp__label')).toEqual(['In Progress', 'To Do', 'Backlog', 'Done']);
  expect(await app.texts('.pt-f--item')).toEqual(['7 items']);

  const cell = (title: string, column: string) => `.pt-row[data-id="${idOf(app, title)}"] .pt-c--${column}`;
  await app.click(cell('Record the product walkthrough', 'status'));
  await app.click({ role: 'option', name: /Review/, within: '.pt-pop' });
  await app.gone('.pt-pop');
  await expect.poll(() => metaOf(app, 'Record the product walkthrough')?.status, SETTLED).toBe('review');

  // The field's parts each report a change as they are typed; only Enter writes.
  const puts = () => app.service.log.filter('PUT', META).map((e: { body: string }) => JSON.parse(e.body)).filter((b: { id: string }) => b.id === 'ftr_3');
  await app.click(cell('Weekly review template', 'due'));
  await app.find('.pt-pop input[type="date"]:focus');
  await app.press('0', '3', 'ArrowRight', '1', '5', 'ArrowRight', '2', '0', '2', '7');
  expect(await app.evaluate(() => (document.querySelector('.pt-pop input[type="date"]') as HTMLInputElement).value)).toBe('2027-03-15');
  expect(puts()).toEqual([]);
  await app.press('Enter');
  await app.gone('.pt-pop');
  await expect.poll(() => metaOf(app, 'Weekly review template')?.due, SETTLED).toBe('2027-03-15');
  expect(puts().map((b: { meta: { due: string } }) => b.meta.due)).toEqual(['2027-03-15']);

  await app.click({ role: 'tab', name: 'Board' });
  await app.find({ role: 'region', name: 'Board columns' });
  expect(await app.texts('.pb-lane__label')).toEqual(['Backlog', 'To Do', 'In Progress', 'Blocked', 'Review', 'Done']);
  expect(await app.texts('.pb-lane[data-key="review"] .pb-title')).toEqual(['Record the product walkthrough']);
  // The column lies past the board's right edge: the keyboard reaches it without scrolling.
  await app.activate({ role: 'button', name: 'Add', within: '.pb-lane[data-key="blocked"]' });
  await app.type('.pb-addinput:focus', 'Chase invoice');
  await app.press('Enter');
  await app.find({ role: 'dialog', name: 'Chase invoice' });
  await expect.poll(() => metaOf(app, 'Chase invoice'), SETTLED).toEqual({ status: 'blocked' });
  await app.press('Escape');
  await app.gone('.pd-root');
  expect(await app.texts('.pb-lane[data-key="blocked"] .pb-title')).toEqual(['Chase invoice']);
  await app.screenshot('board');
});
