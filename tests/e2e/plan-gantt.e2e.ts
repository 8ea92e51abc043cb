// The Plan's Gantt view in the built page against the local service: where
// the schedule puts bars, moving and resizing them, drawing links, gestures
// that end outside the window or are cancelled, the critical path, the panes
// and their scrolling, and that a drag never reschedules.
import { describe, expect, it } from 'vitest';
import type { Locator, Page } from 'playwright-core';
import { waitFor, withProbe } from './harness';
import { answered, bodies, planPage, setPlan, usePlanRig, waitForToast, type FixtureItem } from './plan-helpers';
import { text, texts } from './workspace-root-helpers';

const rig = usePlanRig();
const META = '/api/mobile/plan/meta';
// Week zoom: 13 px a day. 2025-01-04 is a Saturday, 2025-01-06 a Monday.
const WEEK = 13;
const TIME = '2025-01-07T09:30:00';

const task = (id: string, title: string, meta: Record<string, unknown> = {}, order = 0): FixtureItem => ({ id, title, meta: { status: 'todo', order, ...meta } });

async function gantt(items: FixtureItem[]): Promise<Page> {
  setPlan(rig.svc, items);
  const page = await planPage(rig, { storage: { 'lyrvan.plan.view.org_northwind': 'gantt' }, rows: false, time: TIME });
  await page.waitForSelector('.pg-root .pg-lrow');
  return page;
}

const bar = (page: Page, id: string) => page.locator(`.pg-bar[data-id="${id}"]`);
const label = (page: Page, id: string) => page.locator(`.pg-lrow[data-id="${id}"]`);

async function box(target: Locator) {
  const b = await target.boundingBox();
  if (!b) throw new Error('not drawn');
  return b;
}

/** The left edge of a bar, and of the ruler's tick of a Monday ("Jan 6"), in the page. */
const leftOf = async (target: Locator) => (await box(target)).x;
const tick = (page: Page, label: string) => page.locator('.pg-tick', { hasText: new RegExp(`^${label}$`) });

/** Presses a bar's body (clear of its grip and link handle), its grip or its link handle. */
async function press(page: Page, target: Locator, part: 'body' | 'grip' | 'link' = 'body'): Promise<{ x: number; y: number }> {
  await target.hover();
  const b = await box(target);
  const at = part === 'body' ? { x: b.x + 4, y: b.y + b.height / 2 } : part === 'grip' ? { x: b.x + b.width - 2, y: b.y + 2 } : { x: b.x + b.width, y: b.y + b.height / 2 };
  await page.mouse.move(at.x, at.y);
  await page.mouse.down();
  return at;
}

/** Moves the pressed pointer by DX pixels in STEPS events, to a row's middle when given one. */
async function dragBy(page: Page, from: { x: number; y: number }, dx: number, steps = 5, y = from.y): Promise<void> {
  await page.mouse.move(from.x + dx, y, { steps });
}

const runs = (page: Page) => withProbe(page, (p) => p.gantt.ganttScheduleRuns() as number);

describe('Gantt view', () => {
  it('draws the schedule: a dependant after its predecessor, and "unscheduled" for an item with only a duration', async () => {
    const page = await gantt([
      task('a', 'A', { start: '2025-01-06', duration: 3 }, 0),
      task('b', 'B', { deps: ['a'] }, 1),
      task('c', 'C', { duration: 4 }, 2),
      task('m', 'Launch', { start: '2025-01-13', milestone: true }, 3),
    ]);
    expect(await text(page, '.ps-view[aria-selected="true"]')).toBe('Gantt');
    expect(await texts(page, '.pg-left-head span')).toEqual(['Task', 'Dates']);
    expect(await texts(page, '.pg-seg__btn')).toEqual(['day', 'week', 'month']);
    expect(await text(page, '.pg-seg__btn.is-on')).toBe('week');
    expect(await texts(page, '.pg-lrow .pg-dates')).toEqual(['01-06 → 01-08', '01-09 → 01-09', '—', '01-13 → 01-13']);
    const monday = await leftOf(tick(page, 'Jan 6'));
    expect((await leftOf(bar(page, 'a'))) - monday).toBeCloseTo(0, 0);
    expect((await leftOf(bar(page, 'b'))) - monday).toBeCloseTo(3 * WEEK, 0);
    expect((await box(bar(page, 'a'))).width).toBeCloseTo(3 * WEEK, 0);
    expect(await page.locator('.pg-unsched').allTextContents()).toEqual(['unscheduled']);
    expect(await page.locator('.pg-unsched[data-id="c"]').count()).toBe(1);
    expect(await page.locator('.pg-bar[data-id="c"], .pg-diamond[data-id="c"]').count()).toBe(0);
    expect(await page.$$eval('.pg-arrow', (ps) => ps.map((p) => `${p.getAttribute('data-from')}>${p.getAttribute('data-to')}`))).toEqual(['a>b']);
    // Today (2025-01-07) is one day after Monday.
    expect((await leftOf(page.locator('.pg-today'))) + 1 - monday).toBeCloseTo(WEEK, 0);

    await page.click('.pg-seg__btn:has-text("day")');
    expect((await box(bar(page, 'a'))).width).toBeCloseTo(3 * 34, 0);
    expect(await texts(page, '.pg-tick')).toContain('6');

    // A click on a bar, a click on a label and Space on a focused label open the item.
    const at = await press(page, bar(page, 'b'));
    await page.mouse.up();
    await page.waitForSelector('.pd-root');
    expect(await text(page, '.pd-title')).toBe('B');
    expect(at.x).toBeGreaterThan(0);
    await page.keyboard.press('Escape');
    await page.waitForSelector('.pd-root', { state: 'detached' });
    await label(page, 'm').focus();
    await page.keyboard.press(' ');
    await page.waitForSelector('.pd-root');
    expect(await text(page, '.pd-title')).toBe('Launch');
    expect(rig.svc.log.count('PUT', META)).toBe(0);
    await page.close();
  });

  it('moves a bar: held after its predecessor, previewed while dragged, back in place when the write is refused', async () => {
    const page = await gantt([task('a', 'A', { start: '2025-01-06', duration: 3 }, 0), task('b', 'B', { deps: ['a'] }, 1)]);
    const home = await leftOf(bar(page, 'b'));
    let at = await press(page, bar(page, 'b'));
    await dragBy(page, at, -5 * WEEK);
    expect((await leftOf(bar(page, 'b'))) - home).toBeCloseTo(-5 * WEEK, 0);
    await page.mouse.up();
    await answered(rig.svc, 'PUT', META, 1);
    expect(bodies(rig.svc, 'PUT', META).map((b) => [b.id, b.meta])).toEqual([['b', { status: 'todo', order: 1, deps: ['a'], start: '2025-01-09', due: '2025-01-09' }]]);
    expect((await leftOf(bar(page, 'b'))) - home).toBeCloseTo(0, 0);

    // Seven days on: shown there while the write is out, back when it is refused.
    const hold = rig.svc.switches.hold({ method: 'PUT', path: META, times: 1 });
    at = await press(page, bar(page, 'b'));
    await dragBy(page, at, 7 * WEEK + 4);
    expect((await leftOf(bar(page, 'b'))) - home).toBeCloseTo(7 * WEEK, 0);
    await page.mouse.up();
    const [out] = await hold.arrived(1);
    expect(JSON.parse(out.body).meta).toMatchObject({ start: '2025-01-16', due: '2025-01-16' });
    expect(await texts(page, `.pg-lrow[data-id="b"] .pg-dates`)).toEqual(['01-16 → 01-16']);
    hold.fail(0, 500, { error: 'down' });
    await waitFor(async () => Math.abs((await leftOf(bar(page, 'b'))) - home) < 0.5, 10_000, 'B back in its place');
    expect(await texts(page, `.pg-lrow[data-id="b"] .pg-dates`)).toEqual(['01-09 → 01-09']);
    await page.close();
  });

  it('resizes by work days without rescheduling while the pointer moves; a release in place writes what shows', async () => {
    const page = await gantt([task('a', 'A', { start: '2025-01-06', duration: 3 })]);
    const width = (await box(bar(page, 'a'))).width;
    const cases: Array<[number, Record<string, unknown>]> = [
      [4, { start: '2025-01-06', due: '2025-01-10', duration: 5 }], // to Sunday 01-12: Friday
      [0, { start: '2025-01-06', due: '2025-01-10', duration: 5 }],
      [-5, { start: '2025-01-06', due: '2025-01-06', duration: 1 }], // to Sunday 01-05, before the start
    ];
    for (const [i, [days, meta]] of cases.entries()) {
      const start = (await box(bar(page, 'a'))).width;
      const before = await runs(page);
      const at = await press(page, bar(page, 'a'), 'grip');
      // The first drag is one of 50 pointer moves: none of them computes a schedule.
      await dragBy(page, at, days * WEEK, i === 0 ? 50 : 5);
      expect((await box(bar(page, 'a'))).width).toBeCloseTo(Math.max(WEEK, start + days * WEEK), 0);
      expect(await runs(page)).toBe(before);
      await page.mouse.up();
      await answered(rig.svc, 'PUT', META, i + 1);
      expect(bodies(rig.svc, 'PUT', META)[i].meta).toMatchObject(meta);
      if (i === 0) {
        await waitFor(async () => (await texts(page, '.pg-lrow[data-id="a"] .pg-dates'))[0] === '01-06 → 01-10', 5_000, 'the new end');
        expect(await runs(page)).toBe(before + 1);
      }
    }
    expect(width).toBeCloseTo(3 * WEEK, 0);
    await page.close();
  });

  it('refuses a link that closes a cycle, and adds one onto a row not linked yet, with its arrow', async () => {
    const page = await gantt([
      task('a', 'A', { start: '2025-01-06', duration: 2 }, 0),
      task('b', 'B', { deps: ['a'] }, 1),
      task('c', 'C', { start: '2025-01-13', duration: 1, deps: ['d'] }, 2),
      task('d', 'D', { start: '2025-01-06', duration: 1 }, 3),
    ]);
    const rowMiddle = async (id: string) => {
      const b = await box(label(page, id));
      return b.y + b.height / 2;
    };
    let at = await press(page, bar(page, 'b'), 'link');
    await dragBy(page, at, 30, 5, await rowMiddle('a'));
    expect(await page.locator('.pg-linkline').count()).toBe(1);
    await page.mouse.up();
    await waitForToast(page, 'That link would create a cycle');
    expect(await page.locator('.pg-linkline').count()).toBe(0);

    // Released below the last row: nothing.
    at = await press(page, bar(page, 'a'), 'link');
    await dragBy(page, at, 30, 5, (await rowMiddle('d')) + 60);
    await page.mouse.up();
    at = await press(page, bar(page, 'a'), 'link');
    await dragBy(page, at, 60, 5, await rowMiddle('c'));
    await page.mouse.up();
    await answered(rig.svc, 'PUT', META, 1);
    expect(bodies(rig.svc, 'PUT', META).map((b) => [b.id, b.meta.deps])).toEqual([['c', ['d', 'a']]]);
    await page.waitForSelector('.pg-arrow[data-from="a"][data-to="c"]');
    expect(await page.$$eval('.pg-arrow', (ps) => ps.map((p) => `${p.getAttribute('data-from')}>${p.getAttribute('data-to')}`).sort())).toEqual(['a>b', 'a>c', 'd>c']);
    await page.close();
  });

  it('ends a drag released outside the window with one write, and a cancelled or lost one with none', async () => {
    const page = await gantt([task('a', 'A', { start: '2025-01-06', duration: 3 }, 0), task('x', 'X', { start: '2025-01-06', duration: 1 }, 1)]);
    let at = await press(page, bar(page, 'a'));
    await dragBy(page, at, 2 * WEEK);
    await page.mouse.move(at.x + 2 * WEEK, -30, { steps: 3 }); // above the window
    await page.mouse.up();
    await answered(rig.svc, 'PUT', META, 1);
    expect(bodies(rig.svc, 'PUT', META)[0]).toMatchObject({ id: 'a', meta: { start: '2025-01-08', due: '2025-01-10' } });
    // A click afterwards, and presses whose pointer is cancelled or whose capture is lost, write nothing.
    await page.mouse.click(at.x + 200, at.y + 200);
    for (const end of ['cancel', 'lost']) {
      at = await press(page, bar(page, 'a'));
      await dragBy(page, at, 3 * WEEK);
      await page.evaluate((how) => {
        const body = document.querySelector('.pg-right-body')!;
        if (how === 'cancel') body.dispatchEvent(new PointerEvent('pointercancel', { pointerId: 1, bubbles: true }));
        else body.releasePointerCapture(1);
      }, end);
      // A lost capture is told at the pointer's next event.
      await page.mouse.move(at.x + 3 * WEEK + 1, at.y);
      await page.waitForFunction(() => {
        const a = document.querySelector('.pg-bar[data-id="a"]') as HTMLElement;
        return a && Math.abs(a.getBoundingClientRect().x - (document.querySelector('.pg-bar[data-id="x"]') as HTMLElement).getBoundingClientRect().x - 2 * 13) < 0.5;
      });
      await page.mouse.up();
    }
    // A last move of X: the writes reach the service in order, so one made above would come before it.
    at = await press(page, bar(page, 'x'));
    await dragBy(page, at, WEEK);
    await page.mouse.up();
    await answered(rig.svc, 'PUT', META, 2);
    expect(bodies(rig.svc, 'PUT', META).map((b) => b.id)).toEqual(['a', 'x']);
    await page.close();
  });

  it('marks exactly the critical chain while "Critical path" is on', async () => {
    const page = await gantt([
      task('a', 'a', { start: '2025-01-06', duration: 2 }, 0),
      task('b', 'b', { deps: ['a'], duration: 3 }, 1),
      task('x', 'x', { start: '2025-01-06', duration: 1 }, 2),
      task('y', 'y', { deps: ['x'] }, 3),
    ]);
    const crit = () => page.$$eval('.pg-bar.is-crit', (els) => els.map((e) => e.getAttribute('data-id')));
    expect(await crit()).toEqual([]);
    await page.click('.pg-critbtn');
    expect(await page.getAttribute('.pg-critbtn', 'aria-pressed')).toBe('true');
    await waitFor(async () => (await crit()).length > 0, 5_000, 'the critical bars');
    expect(await crit()).toEqual(['a', 'b']);
    expect(await page.$$eval('.pg-arrow', (ps) => ps.map((p) => [p.getAttribute('data-from'), p.getAttribute('marker-end')]))).toEqual([
      ['a', 'url(#pg-ah-c)'],
      ['x', 'url(#pg-ah)'],
    ]);
    await page.click('.pg-critbtn');
    await waitFor(async () => (await crit()).length === 0, 5_000, 'no critical bars');
    await page.close();
  });

  it('holds the splitter to 200..560 px and scrolls the panes together without echo', async () => {
    const items: FixtureItem[] = [];
    for (let i = 0; i < 60; i++) items.push(task(`t${i}`, `Task ${String(i).padStart(2, '0')}`, { start: `2025-0${1 + (i % 6)}-1${i % 10}`, duration: 5 }, i));
    const page = await gantt(items);
    for (const [dx, width] of [[-400, 200], [700, 560]]) {
      const split = await box(page.locator('.pg-split'));
      await page.mouse.move(split.x + 2, split.y + 100);
      await page.mouse.down();
      await page.mouse.move(split.x + 2 + dx, split.y + 100, { steps: 4 });
      await page.mouse.up();
      expect((await box(page.locator('.pg-left'))).width).toBe(width);
    }

    // Scroll events per pane, counted from the last reset.
    const resetCounts = () => page.evaluate(() => ((window as unknown as { scrolls: unknown }).scrolls = { body: 0, left: 0, head: 0 }));
    const counts = () => page.evaluate(() => (window as unknown as { scrolls: unknown }).scrolls);
    await page.evaluate(() => {
      const w = window as unknown as { scrolls: Record<string, number> };
      const watch = (sel: string, key: string) => document.querySelector(sel)!.addEventListener('scroll', () => w.scrolls[key]++);
      watch('.pg-right-body', 'body');
      watch('.pg-left-body', 'left');
      watch('.pg-right-head', 'head');
    });
    const positions = () =>
      page.evaluate(() => {
        const [body, left, head] = ['.pg-right-body', '.pg-left-body', '.pg-right-head'].map((s) => document.querySelector(s)!);
        return { body: [body.scrollTop, body.scrollLeft, body.scrollHeight - body.clientHeight], left: left.scrollTop, head: head.scrollLeft };
      });
    const settled = () => page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(() => requestAnimationFrame(r)))));
    await resetCounts();
    // To the very bottom and some way right: the labels and the ruler follow, and nothing scrolls back.
    await page.evaluate(() => {
      const body = document.querySelector('.pg-right-body')!;
      body.scrollTop = body.scrollHeight;
      body.scrollLeft = 300;
    });
    await waitFor(async () => {
      const p = await positions();
      return p.body[0] > 0 && p.left === p.body[0] && p.head === p.body[1];
    }, 5_000, 'the panes to follow the chart');
    await settled();
    let p = await positions();
    expect(p.body).toEqual([p.body[2], 300, p.body[2]]);
    expect(await counts()).toEqual({ body: 1, left: 1, head: 1 });
    // The last rows are drawn in both panes.
    expect(await page.locator('.pg-lrow[data-id="t59"]').count()).toBe(1);
    expect(await page.locator('.pg-bar[data-id="t59"]').count()).toBe(1);

    await resetCounts();
    await page.evaluate(() => (document.querySelector('.pg-left-body')!.scrollTop = 100));
    await waitFor(async () => (await positions()).body[0] === 100, 5_000, 'the chart to follow the labels');
    await settled();
    p = await positions();
    expect([p.left, p.head, p.body[1]]).toEqual([100, 300, 300]);
    expect(await counts()).toEqual({ body: 1, left: 1, head: 0 });

    // The user scrolls the chart on before the labels' copy has arrived: the copy does not pull the chart back.
    await page.evaluate(() => {
      const body = document.querySelector('.pg-right-body')!;
      const onward = () => {
        body.removeEventListener('scroll', onward);
        body.scrollTop = 260;
      };
      body.addEventListener('scroll', onward);
      body.scrollTop = 200;
    });
    await waitFor(async () => (await positions()).left === 260, 5_000, 'the labels at the chart\'s last place');
    await settled();
    p = await positions();
    expect([p.body[0], p.left]).toEqual([260, 260]);
    await page.close();
  });
});
