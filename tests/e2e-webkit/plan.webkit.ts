// Plan in the real program: the List shows the sample plan by status, a task
// added to a section opens in the drawer, and its fields are written as they
// are left, the Due date among them. WebKit's date field is edited one part
// at a time (month, day, year) and writes on every part, unlike Chromium's.
// Then the Gantt draws the schedule and a bar moved by real pointer input
// writes its new dates. Back on the List, the toolbar's search and a type
// filter narrow the rows, and text selected with real pointer input goes to
// the plan through the send-to-plan bar.
// The Table edits in place and writes a typed date on Enter; the Board adds a
// task to a column. The Calendar adds a task on a day through the prompt and
// moves it to the next day by native drag and drop.
import { execFileSync } from 'node:child_process';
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
  // By due date within each status: the template is due before the walkthrough.
  expect(await app.texts('.pl-title')).toEqual([
    'Launch date depends on one contractor',
    'Offline notes',
    'Weekly review template',
    'Record the product walkthrough',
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
  // Rows in due-date order, as the surface sorts them.
  expect((await app.texts('.pg-lrow .pg-ttl')).slice(0, 4)).toEqual([
    'Summarise interview round 2', 'Write the onboarding checklist', 'Weekly review template', 'Record the product walkthrough',
  ]);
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

  // The toolbar: a search typed with real keys, then a type filter.
  await app.click({ role: 'tab', name: 'List' });
  await app.find({ role: 'grid', name: 'Plan list' });
  await app.type('.ps-search-input', 'walk');
  await expect.poll(() => app.texts('.pl-title'), SETTLED).toEqual(['Record the product walkthrough']);
  await app.press('Control+a', 'Backspace');
  await expect.poll(() => app.texts('.pl-title'), SETTLED).toHaveLength(8);
  await app.click('.ps-menubtn[data-menu="filter"]');
  await app.click({ role: 'menuitemcheckbox', name: 'Features' });
  expect(await app.text('.ps-menubtn[data-menu="filter"] .ps-badge')).toBe('1');
  expect(await app.texts('.pl-title')).toEqual(['Offline notes', 'Weekly review template', 'Customer onboarding']);
  await app.click('.ps-menubtn[data-menu="filter"]');
  await app.gone('.ps-menu');

  // The send-to-plan bar: the title "Plan" selected by a real pointer drag.
  const title = await app.evaluate(() => {
    const r = document.querySelector('.ps-title')!.getBoundingClientRect();
    return { x: r.x, y: r.y, width: r.width, height: r.height };
  });
  const y = Math.round(title.y + title.height / 2);
  const move = (x: number, duration: number) => ({ type: 'pointerMove', origin: 'viewport', x: Math.round(x), y, duration });
  await app.session.command('POST', '/actions', {
    actions: [{
      type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' },
      actions: [move(title.x + 1, 0), { type: 'pointerDown', button: 0 }, move(title.x + title.width / 2, 60), move(title.x + title.width + 2, 60), { type: 'pointerUp', button: 0 }],
    }],
  });
  await app.session.command('DELETE', '/actions');
  await app.find('[data-stp-bar]');
  expect(await app.text('[data-stp-bar] span')).toBe('“Plan”');
  await app.screenshot('send-to-plan');
  await app.click({ role: 'button', name: '+ Send to Plan' });
  await expect.poll(() => app.service.log.filter('POST', '/api/mobile/plan/task').map((e) => JSON.parse(e.body)).at(-1), SETTLED).toEqual({ scope: 'user', title: 'Plan' });
  await app.gone('[data-stp-bar]');
});

it('edits in the Table, a typed Due date on Enter only, and adds a task to a Board column', async () => {
  const app = await lane.start();
  await app.connectWithToken();
  await app.route('/plan');
  await app.click({ role: 'tab', name: 'Table' });
  await app.find('.pt-table');
  // Sections in the order their first items come under the surface's first
  // sort, the due date (dated items first).
  expect(await app.texts('.pt-grp__label')).toEqual(['Done', 'In Progress', 'To Do', 'Backlog']);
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

it('shows the Calendar, adds a task on today with the plus button, moves it by drag and drop, and keeps the mode', async () => {
  const app = await lane.start();
  await app.connectWithToken();
  await app.route('/plan');
  await app.click({ role: 'tab', name: 'Calendar' });
  await app.find('.pc-grid');
  // The sample plan's one item without a date waits in the tray.
  expect(await app.texts('.pc-tray .pc-chip')).toEqual(['Offline notes']);
  const today = await app.evaluate(() => {
    const d = new Date();
    return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`;
  });
  expect(await app.evaluate(() => Array.from(document.querySelectorAll('.pc-cell.is-today'), (e) => e.getAttribute('data-date')))).toEqual([today]);

  // The prompt is a GTK dialog the driver cannot reach: the page's answer stands in for the user's.
  await app.click({ role: 'tab', name: '3 Days' });
  await app.find('.pc-cols--3');
  await app.evaluate(() => {
    window.prompt = (message?: string) => ((window as unknown as { asked: string }).asked = message ?? '') && 'Calendar task';
  });
  await app.click(`.pc-col[data-date="${today}"] .pc-add`);
  await expect.poll(() => app.service.log.count('PUT', META), SETTLED).toBe(1);
  expect(await app.evaluate(() => (window as unknown as { asked: string }).asked)).toBe(`New task due ${today}`);
  const [created] = app.service.log.filter('POST', '/api/mobile/plan/task').map((e) => JSON.parse(e.body));
  expect(created).toEqual({ scope: 'project', project: 'Atlas launch', title: 'Calendar task' });
  await app.find({ text: 'Calendar task', within: `.pc-col[data-date="${today}"]` });

  // Dragged onto tomorrow by real pointer input.
  const tomorrow = await app.evaluate((d: string) => {
    const t = new Date(`${d}T00:00:00Z`);
    t.setUTCDate(t.getUTCDate() + 1);
    return t.toISOString().slice(0, 10);
  }, today);
  const centre = (sel: string) =>
    app.evaluate((s: string) => {
      const r = document.querySelector(s)!.getBoundingClientRect();
      return { x: Math.round(r.x + r.width / 2), y: Math.round(r.y + Math.min(r.height / 2, 40)) };
    }, sel);
  const from = await centre(`.pc-col[data-date="${today}"] .pc-chip`);
  const to = await centre(`.pc-col[data-date="${tomorrow}"] .pc-col-body`);
  // WebKitGTK starts a native drag only from the display's own pointer, not
  // from the driver's input, and takes it up a while after the press: the
  // pointer is nudged until the page has seen the drag start, then over the
  // target until a drag-over at rest there has been taken, and let go.
  await app.evaluate(() => {
    const w = window as unknown as { drag: { started: boolean; overs: number } };
    w.drag = { started: false, overs: 0 };
    document.addEventListener('dragstart', () => (w.drag.started = true), true);
    document.addEventListener('dragover', () => w.drag.overs++, true);
  });
  const win = execFileSync('xdotool', ['search', '--onlyvisible', '--name', '^Lyrvan Desktop$'], { encoding: 'utf8' }).trim().split('\n')[0];
  const xdo = (...steps: Array<Array<string | number>>) => execFileSync('xdotool', steps.flat().map(String));
  const at = (x: number, y: number) => ['mousemove', '--window', win, Math.round(x), Math.round(y)];
  const nudge = async (x: number, y: number, what: string, seen: (arg: string) => boolean, arg: string) => {
    const end = performance.now() + 15_000;
    for (let i = 0; ; i++) {
      xdo(at(x + (i % 3), y));
      try {
        return await app.waitFor(what, seen, [arg], 500);
      } catch (err) {
        if (performance.now() > end) throw err;
      }
    }
  };
  xdo(at(from.x, from.y), ['mousedown', 1], at(from.x + 10, from.y + 6));
  await nudge(from.x + 14, from.y + 8, 'the drag to start', () => (window as unknown as { drag: { started: boolean } }).drag.started, '');
  await nudge(to.x, to.y, 'the target marked', (sel: string) => !!document.querySelector(sel), `.pc-col.is-over[data-date="${tomorrow}"]`);
  const overs = String(await app.evaluate(() => (window as unknown as { drag: { overs: number } }).drag.overs));
  await nudge(to.x + 4, to.y + 2, 'a drag-over at rest', (n: string) => (window as unknown as { drag: { overs: number } }).drag.overs > Number(n), overs);
  xdo(['mouseup', 1]);
  await expect.poll(() => app.service.log.count('PUT', META), SETTLED).toBe(2);
  expect(JSON.parse(app.service.log.filter('PUT', META).at(-1)!.body).meta).toEqual({ due: tomorrow });
  await app.find({ text: 'Calendar task', within: `.pc-col[data-date="${tomorrow}"]` });
  await app.screenshot('calendar');

  // The mode is kept when the surface is shown again.
  await app.route('/home');
  await app.route('/plan');
  await app.find('.pc-cols--3');
  expect(await app.text('.pc-tab[aria-selected="true"]')).toBe('3 Days');
});
