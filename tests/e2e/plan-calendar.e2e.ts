// The Plan's Calendar view in the built page against the local service: where
// items sit (the tray keeps what has no date), folding a full cell, moving
// items by drag and drop, the stored mode, adding a task on a day, and today
// read as the local date while the heading's year rule reads UTC.
import { describe, expect, it } from 'vitest';
import type { Dialog, Page } from 'playwright-core';
import { waitFor } from './harness';
import { answered, bodies, planPage, setPlan, usePlanRig, type FixtureItem } from './plan-helpers';
import { text, texts } from './workspace-root-helpers';

const rig = usePlanRig();
const META = '/api/mobile/plan/meta';
const TASK = '/api/mobile/plan/task';
// A Wednesday; January 2026 is a grid of 35 cells from Sunday Dec 28.
const TIME = '2026-01-07T09:30:00';
const VIEW = { 'lyrvan.plan.view.org_northwind': 'calendar' };

const task = (id: string, title: string, meta: Record<string, unknown> = {}, order = 0, extra: Partial<FixtureItem> = {}): FixtureItem => ({
  id,
  title,
  meta: { status: 'todo', order, ...meta },
  ...extra,
});

async function calendar(items: FixtureItem[], time = TIME, page?: Page): Promise<Page> {
  setPlan(rig.svc, items);
  const tab = page ?? (await planPage(rig, { storage: VIEW, rows: false, time }));
  await tab.waitForSelector('.pc-root .pc-cell, .pc-root .pc-col');
  return tab;
}

const cell = (date: string) => `.pc-cell[data-date="${date}"]`;
const ids = (page: Page, selector: string) => page.$$eval(`${selector} .pc-chip`, (els) => els.map((e) => e.getAttribute('data-id')));
const chip = (page: Page, id: string) => page.locator(`.pc-chip[data-id="${id}"]`);
const trayCount = (page: Page) => text(page, '.pc-tray-count');

describe('Calendar view', () => {
  it('puts each item on its day, folds a full cell, and keeps undated and dateless items in the tray', async () => {
    const page = await calendar([
      ...[1, 2, 3, 4, 5].map((n) => task(`f${n}`, `Five ${n}`, { due: '2026-01-14' }, n)),
      task('soon', 'Due soon', { due: 'soon', start: '2026-01-06' }, 6),
      task('carry', 'Carried over', { due: '2026-02-30' }, 7),
      task('none', 'No dates', {}, 8),
      task('s', 'Start only', { start: '2026-01-20' }, 9),
      task('long', 'A title that runs on well past the forty characters a chip shows', { due: '2026-01-15' }, 10),
    ]);
    expect(await text(page, '.ps-view[aria-selected="true"]')).toBe('Calendar');
    expect(await text(page, '.pc-tab[aria-selected="true"]')).toBe('Calendar');
    expect(await texts(page, '.pc-tab')).toEqual(['Today', '3 Days', 'Work Days', 'Calendar']);
    expect(await text(page, '.pc-heading')).toBe('January 2026');
    expect(await page.getAttribute('.pc-grid', 'aria-label')).toBe('January 2026');
    expect(await texts(page, '.pc-dow > div')).toEqual(['Sun', 'Mon', 'Tue', 'Wed', 'Thu', 'Fri', 'Sat']);
    const dates = await page.$$eval('.pc-cell', (els) => els.map((e) => e.getAttribute('data-date')));
    expect([dates.length, dates[0], dates.at(-1)]).toEqual([35, '2025-12-28', '2026-01-31']);
    expect(await page.$$eval('.pc-cell.is-today', (els) => els.map((e) => e.getAttribute('data-date')))).toEqual(['2026-01-07']);
    expect(await page.locator(`${cell('2025-12-31')}.is-out`).count()).toBe(1);
    expect(await page.locator(`${cell('2026-01-10')}.is-weekend`).count()).toBe(1);
    const height = await page.$eval(cell('2026-01-21'), (e) => e.getBoundingClientRect().height);
    expect(height).toBeGreaterThanOrEqual(92);

    // Three of five, then all five, then three again.
    expect(await ids(page, cell('2026-01-14'))).toEqual(['f1', 'f2', 'f3']);
    expect(await text(page, `${cell('2026-01-14')} .pc-more`)).toBe('+2 more');
    await page.click(`${cell('2026-01-14')} .pc-more`);
    await waitFor(async () => (await ids(page, cell('2026-01-14'))).length === 5, 5_000, 'five chips');
    expect(await ids(page, cell('2026-01-14'))).toEqual(['f1', 'f2', 'f3', 'f4', 'f5']);
    expect(await text(page, `${cell('2026-01-14')} .pc-more`)).toBe('Show less');
    await page.click(`${cell('2026-01-14')} .pc-more`);
    await waitFor(async () => (await ids(page, cell('2026-01-14'))).length === 3, 5_000, 'three chips');

    expect(await ids(page, cell('2026-01-20'))).toEqual(['s']);
    expect(await text(page, `${cell('2026-01-15')} .pc-chip`)).toBe('A title that runs on well past the forty…');
    expect(await chip(page, 'long').getAttribute('title')).toBe('A title that runs on well past the forty characters a chip shows');
    // Free text as the due date and no dates at all: both wait in the tray, nowhere else.
    expect(await trayCount(page)).toBe('2');
    expect(await ids(page, '.pc-tray')).toEqual(['soon', 'none']);
    expect(await page.locator('.pc-grid .pc-chip[data-id="soon"]').count()).toBe(0);
    await page.click('.pc-tray-head');
    expect(await page.locator('.pc-tray .pc-chip').count()).toBe(0);
    expect(await page.getAttribute('.pc-tray-head', 'aria-expanded')).toBe('false');
    await page.click('.pc-tray-head');
    await page.waitForSelector('.pc-tray .pc-chip');

    // "2026-02-30" reads as March 2.
    await page.click('button[title="Next"]');
    await page.click('button[title="Next"]');
    await waitFor(async () => (await text(page, '.pc-heading')) === 'March 2026', 5_000, 'March');
    expect(await ids(page, cell('2026-03-02'))).toEqual(['carry']);

    // A chip opens its item.
    await chip(page, 'carry').click();
    await page.waitForSelector('.pd-root');
    expect(await text(page, '.pd-title')).toBe('Carried over');
    await page.close();
  });

  it('reschedules a dropped chip, gives a tray item its due date only, takes no drop on the tray, and puts a refused move back', async () => {
    const page = await calendar([
      task('a', 'Span', { start: '2026-01-06', due: '2026-01-10' }, 0),
      task('b', 'Start only', { start: '2026-01-13' }, 1),
      task('t', 'From the tray', {}, 2),
    ]);
    await page.screenshot({ path: 'tests/e2e/out/plan-calendar-month.png' });
    // Onto the tray first: no write (the one below would follow it in the log).
    await chip(page, 'b').dragTo(page.locator('.pc-tray-body'));
    await chip(page, 'a').dragTo(page.locator(cell('2026-01-20')));
    await answered(rig.svc, 'PUT', META, 1);
    expect(bodies(rig.svc, 'PUT', META).map((x) => [x.id, x.meta])).toEqual([['a', { status: 'todo', order: 0, start: '2026-01-16', due: '2026-01-20' }]]);
    expect(await ids(page, cell('2026-01-20'))).toEqual(['a']);
    expect(await ids(page, cell('2026-01-13'))).toEqual(['b']);
    expect(await page.locator('.pc-cell.is-over').count()).toBe(0);

    const hold = rig.svc.switches.hold({ method: 'PUT', path: META, times: 1 });
    await chip(page, 't').dragTo(page.locator(cell('2026-01-22')));
    const [out] = await hold.arrived(1);
    expect(JSON.parse(out.body)).toMatchObject({ id: 't', meta: { status: 'todo', order: 2, due: '2026-01-22' } });
    expect(JSON.parse(out.body).meta).not.toHaveProperty('start');
    expect(await ids(page, cell('2026-01-22'))).toEqual(['t']);
    expect(await trayCount(page)).toBe('0');
    expect(await text(page, '.pc-tray-body')).toBe('Everything is scheduled');
    hold.fail(0, 500, { error: 'down' });
    await waitFor(async () => (await trayCount(page)) === '1', 10_000, 'the item back in the tray');
    expect(await ids(page, cell('2026-01-22'))).toEqual([]);

    // In the day columns too: a start-only item dropped on Friday gets it as start and due.
    await page.click('.pc-tab:has-text("Work Days")');
    await page.click('button[title="Next"]');
    await page.waitForSelector('.pc-cols--5 .pc-col[data-date="2026-01-16"]');
    await chip(page, 'b').dragTo(page.locator('.pc-col[data-date="2026-01-16"]'));
    await answered(rig.svc, 'PUT', META, 3);
    expect(bodies(rig.svc, 'PUT', META).at(-1)).toMatchObject({ id: 'b', meta: { start: '2026-01-16', due: '2026-01-16' } });
    await page.screenshot({ path: 'tests/e2e/out/plan-calendar-week.png' });
    await page.close();
  });

  it('walks the day modes and keeps the chosen mode over a reload', async () => {
    const page = await calendar([task('a', 'Thursday', { due: '2026-01-08' }, 0)]);
    await page.click('.pc-tab:has-text("3 Days")');
    await page.waitForSelector('.pc-cols--3');
    expect(await text(page, '.pc-heading')).toBe('Jan 7 – 9');
    expect(await page.getAttribute('.pc-cols', 'aria-label')).toBe('Jan 7 – 9');
    expect(await texts(page, '.pc-col-head .pc-wd')).toEqual(['Wed', 'Thu', 'Fri']);
    expect(await texts(page, '.pc-col .pc-count')).toEqual(['', '1', '']);
    expect(await texts(page, '.pc-none')).toEqual(['Nothing due', 'Nothing due']);
    expect(await page.locator('.pc-col.is-today[data-date="2026-01-07"]').count()).toBe(1);
    const widths = await page.$$eval('.pc-col', (els) => els.map((e) => e.getBoundingClientRect().width));
    expect(Math.min(...widths)).toBeGreaterThanOrEqual(200);

    await page.reload();
    await page.waitForSelector('.pc-cols--3');
    expect(await text(page, '.pc-tab[aria-selected="true"]')).toBe('3 Days');

    await page.click('.pc-tab:has-text("Today")');
    await page.waitForSelector('.pc-cols--1');
    expect(await text(page, '.pc-heading')).toBe('Wednesday, Jan 7');
    const one = await page.$eval('.pc-col', (e) => e.getBoundingClientRect().width);
    expect(one).toBeLessThanOrEqual(560);
    await page.click('button[title="Previous"]');
    await waitFor(async () => (await text(page, '.pc-heading')) === 'Tuesday, Jan 6', 5_000, 'the day before');
    await page.click('.pc-todaybtn');
    await waitFor(async () => (await text(page, '.pc-heading')) === 'Wednesday, Jan 7', 5_000, 'today again');
    expect(await page.evaluate(() => localStorage.getItem('lyrvan.plan.cal.view'))).toBe('day');
    await page.close();
  });

  it('adds a task due on a day in the dominant place, without opening it; a cancelled or blank prompt sends nothing', async () => {
    // Two of three items in scope "project": the first of them names the project.
    const page = await calendar([
      task('m', 'Master item', {}, 0, { scope: 'master-context' }),
      task('p1', 'Beacon item', {}, 1, { project: 'Beacon' }),
      task('p2', 'Atlas item', {}, 2),
    ]);
    const prompts: string[] = [];
    const answers: Array<(d: Dialog) => Promise<void>> = [(d) => d.accept('  X  '), (d) => d.dismiss(), (d) => d.accept('   '), (d) => d.accept('Y')];
    page.on('dialog', (d) => {
      prompts.push(`${d.type()}: ${d.message()}`);
      void answers.shift()!(d);
    });
    const add = async (date: string) => {
      await page.hover(cell(date));
      await page.click(`${cell(date)} .pc-add`);
    };
    expect(await page.getAttribute(`${cell('2026-01-07')} .pc-add`, 'title')).toBe('Add task on 2026-01-07');
    await add('2026-01-07');
    await answered(rig.svc, 'PUT', META, 1);
    expect(bodies(rig.svc, 'POST', TASK)).toEqual([{ scope: 'project', project: 'Beacon', title: 'X' }]);
    const [put] = bodies(rig.svc, 'PUT', META);
    expect(put).toMatchObject({ scope: 'project', project: 'Beacon', meta: { due: '2026-01-07' } });
    await page.waitForSelector(`${cell('2026-01-07')} .pc-chip`);
    expect(await page.locator('.pd-root').count()).toBe(0);

    await add('2026-01-08');
    await add('2026-01-08');
    await add('2026-01-09');
    await answered(rig.svc, 'PUT', META, 2);
    expect(prompts).toEqual(['prompt: New task due 2026-01-07', 'prompt: New task due 2026-01-08', 'prompt: New task due 2026-01-08', 'prompt: New task due 2026-01-09']);
    expect(bodies(rig.svc, 'POST', TASK).map((b) => b.title)).toEqual(['X', 'Y']);
    expect(bodies(rig.svc, 'PUT', META).map((b) => b.meta.due)).toEqual(['2026-01-07', '2026-01-09']);
    expect(await page.locator('.pd-root').count()).toBe(0);
    await page.close();
  });

  it('marks today by the local date and shows the year by the UTC one (Kiritimati, UTC+14)', async () => {
    const kiritimati = await rig.withContext({ timezoneId: 'Pacific/Kiritimati' });
    setPlan(rig.svc, [task('a', 'New year', { due: '2026-01-02' })]);
    // 05:00 on Jan 1 there is still Dec 31 in UTC.
    const page = await calendar([task('a', 'New year', { due: '2026-01-02' })], '', await planPage(kiritimati, { storage: VIEW, rows: false, time: '2025-12-31T15:00:00Z' }));
    expect(await page.evaluate(() => new Date().toString())).toContain('Jan 01 2026 05:00');
    expect(await text(page, '.pc-heading')).toBe('January 2026');
    expect(await page.$$eval('.pc-cell.is-today', (els) => els.map((e) => e.getAttribute('data-date')))).toEqual(['2026-01-01']);
    await page.click('.pc-tab:has-text("3 Days")');
    await page.waitForSelector('.pc-cols--3');
    expect(await text(page, '.pc-heading')).toBe('Jan 1 – 3 2026');
    expect(await page.locator('.pc-col.is-today[data-date="2026-01-01"]').count()).toBe(1);
    await page.close();
  });
});
