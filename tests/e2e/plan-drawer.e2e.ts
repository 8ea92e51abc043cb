// The task drawer in the built page against the local service: saving and
// its refusals, a risk's fields, typed text across Escape, the footer actions
// and the assistant, moving a task, and the pickers.
import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { waitFor, withProbe } from './harness';
import { answered, bodies, planPage, row, setPlan, usePlanRig, waitForToast, type FixtureItem } from './plan-helpers';
import { text, texts } from './workspace-root-helpers';

const rig = usePlanRig();
const META = '/api/mobile/plan/meta';
const TASK = '/api/mobile/plan/task';
const MOVE = '/api/mobile/plan/task/move';
const RENAME = '/api/mobile/plan/task/rename';
const CHAT = '/api/desktop/chat';

const task = (id: string, title: string, meta: Record<string, unknown> = {}, extra: Partial<FixtureItem> = {}): FixtureItem => ({
  id, title, ...extra, meta: { status: 'todo', ...meta },
});

async function open(page: Page, title: string): Promise<void> {
  await row(page, title).click();
  await page.waitForSelector('.pd-root');
}

const field = (page: Page, label: string) => page.locator('.pd-field', { has: page.locator('.pd-label', { hasText: new RegExp(`^${label}$`) }) });
const chipOf = (page: Page, label: string) => field(page, label).locator('.pd-chip');

describe('saving', () => {
  it('puts the old status back and says so when the write is refused', async () => {
    setPlan(rig.svc, [task('a', 'Alpha')]);
    const page = await planPage(rig);
    await open(page, 'Alpha');
    rig.svc.switches.respond({ method: 'PUT', path: META, status: 500, body: 'down', times: 1 });
    await chipOf(page, 'Status').click();
    await page.click('.pd-menu .ps-menu-item:has-text("Review")');
    await waitForToast(page, "Couldn't save — reverted");
    expect(await chipOf(page, 'Status').textContent()).toBe('To Do');
    expect(rig.svc.data.plan.org_northwind[0].meta).toEqual({ status: 'todo' });
    await page.close();
  });

  it('sends a Progress drag as writes one after another, the last at 100', async () => {
    setPlan(rig.svc, [task('a', 'Alpha')]);
    const page = await planPage(rig);
    await open(page, 'Alpha');
    rig.svc.switches.latencyMs = 300;
    const slider = field(page, 'Progress').locator('input[type="range"]');
    const box = (await slider.boundingBox())!;
    await page.mouse.move(box.x + 2, box.y + box.height / 2);
    await page.mouse.down();
    for (let i = 1; i <= 10; i++) await page.mouse.move(box.x + (box.width * i) / 10 + 4, box.y + box.height / 2);
    await page.mouse.up();
    expect(await text(page, '.pd-progress-val')).toBe('100%');
    await waitFor(() => rig.svc.log.filter('PUT', META).some((e) => e.answeredAt && JSON.parse(e.body).meta.progress === 100), 20_000, 'the last write');
    const puts = rig.svc.log.filter('PUT', META);
    expect(puts.length).toBeGreaterThan(2);
    for (let i = 1; i < puts.length; i++) expect(puts[i].at).toBeGreaterThanOrEqual(puts[i - 1].answeredAt!);
    expect(JSON.parse(puts.at(-1)!.body).meta.progress).toBe(100);
    expect(rig.svc.data.plan.org_northwind[0].meta.progress).toBe(100);
    await page.close();
  });
});

describe('a risk', () => {
  it('shows its badges and text blocks, and no done row, title editing, scope or subtasks', async () => {
    setPlan(rig.svc, [
      {
        id: 'r', type: 'risk', title: 'Vendor slips', meta: {},
        risk: { severity: 'high', likelihood: 'medium', status: 'open', acked: false, description: 'One vendor only.', mitigation: 'Find a second.', trigger: 'No reply by Friday.' },
      },
    ]);
    const page = await planPage(rig);
    await open(page, 'Vendor slips');
    expect(await texts(page, '.pd-badge')).toEqual(['Sev · high', 'Likelihood · medium', 'open', 'Unacked']);
    expect(await texts(page, '.pd-riskblock .pd-label')).toEqual(['Description', 'Mitigation', 'Trigger']);
    expect(await texts(page, '.pd-riskblock p')).toEqual(['One vendor only.', 'Find a second.', 'No reply by Friday.']);
    expect(await page.locator('.pd-done').count()).toBe(0);
    expect(await page.locator('.pd-title.is-editable').count()).toBe(0);
    expect(await field(page, 'Scope').count()).toBe(0);
    expect(await page.locator('.pd-foot button', { hasText: 'Break into subtasks' }).count()).toBe(0);
    expect(await texts(page, '.pd-foot button')).toEqual(['Add to Today', 'Create linked note']);
    await page.close();
  });
});

describe('typed text', () => {
  it('sends no rename after Escape in the title, and the trimmed description once after Escape', async () => {
    setPlan(rig.svc, [task('a', 'Alpha')]);
    const page = await planPage(rig);
    await open(page, 'Alpha');
    await page.click('.pd-title');
    await page.keyboard.press('End');
    await page.keyboard.type(' changed');
    await page.keyboard.press('Escape');
    await page.waitForSelector('.pd-root', { state: 'detached' });
    expect(await row(page, 'Alpha').count()).toBe(1);

    await open(page, 'Alpha');
    await page.click('.pd-desc');
    await page.keyboard.type('  Call them first  ');
    await page.keyboard.press('Escape');
    await page.waitForSelector('.pd-root', { state: 'detached' });
    await answered(rig.svc, 'PUT', META, 1);
    expect(bodies(rig.svc, 'PUT', META).map((b) => b.meta)).toEqual([{ status: 'todo', description: 'Call them first' }]);
    await open(page, 'Alpha');
    await page.click('.pd-close');
    await page.waitForSelector('.pd-root', { state: 'detached' });
    expect(rig.svc.log.count('POST', RENAME)).toBe(0);
    expect(rig.svc.log.count('PUT', META)).toBe(1);
    await page.close();
  });

  it('writes the description and assignee being typed before the page goes, and says when one was refused', async () => {
    setPlan(rig.svc, [task('a', 'Alpha'), task('b', 'Beta')]);
    const page = await planPage(rig);
    const flush = () => withProbe(page, (p) => p.pageFlush.flushEverything() as Promise<boolean>);
    await open(page, 'Alpha');
    await page.click('.pd-desc');
    await page.keyboard.type('Call first');
    expect(await flush()).toBe(true);
    expect(bodies(rig.svc, 'PUT', META).map((b) => b.meta)).toEqual([{ status: 'todo', description: 'Call first' }]);
    expect(await page.inputValue('.pd-desc')).toBe('Call first');
    await page.click('.pd-close');

    await open(page, 'Beta');
    await field(page, 'Assignee').locator('input').click();
    await page.keyboard.type('Mira');
    rig.svc.switches.respond({ method: 'PUT', path: META, status: 503, times: 1 });
    expect(await flush()).toBe(false);
    await waitForToast(page, "Couldn't save — reverted");
    expect(rig.svc.data.plan.org_northwind[1].meta).toEqual({ status: 'todo' });
    // Nothing is left waiting: the refused text was rolled back, and said so.
    expect(await flush()).toBe(true);
    expect(rig.svc.log.count('PUT', META)).toBe(2);
    await page.close();
  });

  it('renames a feature in the page only, and says so', async () => {
    setPlan(rig.svc, [task('f', 'Dark mode', {}, { type: 'feature' })]);
    const page = await planPage(rig);
    await open(page, 'Dark mode');
    await page.click('.pd-title');
    await page.fill('.pd-titleinput', 'Dark theme');
    await page.keyboard.press('Enter');
    await waitForToast(page, 'Renamed here only — not saved');
    expect(await text(page, '.pd-title')).toBe('Dark theme');
    expect(await row(page, 'Dark theme').count()).toBe(1);
    expect(rig.svc.log.filter(null, /\/api\/mobile\/plan\//).length).toBe(0);
    await page.close();
  });
});

describe('actions', () => {
  it('adds to today in the machine\'s time zone, only the start when the item has a due date', async () => {
    setPlan(rig.svc, [task('a', 'Alpha'), task('b', 'Beta', { due: '2026-03-20' })]);
    const kiritimati = await rig.withContext({ timezoneId: 'Pacific/Kiritimati' });
    // 12:30 UTC is already 02:30 the next day on Kiritimati (UTC+14).
    const page = await planPage(kiritimati, { time: '2026-03-02T12:30:00Z' });
    await open(page, 'Alpha');
    await page.click('.pd-foot button:has-text("Add to Today")');
    await waitForToast(page, 'Added to Today');
    await page.click('.pd-close');
    await open(page, 'Beta');
    await page.click('.pd-foot button:has-text("Add to Today")');
    await answered(rig.svc, 'PUT', META, 2);
    expect(bodies(rig.svc, 'PUT', META).map((b) => [b.id, b.meta])).toEqual([
      ['a', { status: 'todo', start: '2026-03-03', due: '2026-03-03' }],
      ['b', { status: 'todo', due: '2026-03-20', start: '2026-03-03' }],
    ]);
    await page.close();
    await kiritimati.close();
  });

  it('opens a task\'s source in the viewer, and offers no source that climbs out of the vault', async () => {
    const plan = setPlan(rig.svc, [task('a', 'Alpha'), task('b', 'Beta')]);
    plan[1].source = 'notes/../../secrets.md';
    const page = await planPage(rig);
    await open(page, 'Alpha');
    await page.click('.pd-foot button:has-text("Open source file")');
    await waitFor(() => rig.svc.log.filter('GET', '/api/mobile/vault/file').some((e) => e.url.includes(encodeURIComponent('notes/plan-fixture.md'))), 10_000, 'the source read');
    await page.click('.pd-close');
    await open(page, 'Beta');
    expect(await texts(page, '.pd-foot button')).toEqual(['Add to Today', 'Create linked note', 'Break into subtasks']);
    await page.click('.pd-foot button:has-text("Create linked note")');
    await waitFor(() => rig.svc.log.filter('GET', '/api/mobile/vault/file').some((e) => e.url.includes('path=notes')), 10_000, 'the notes folder read');
    expect(rig.svc.log.filter('GET', '/api/mobile/vault/file').some((e) => e.url.includes('secrets'))).toBe(false);
    await page.close();
  });

  it('breaks a task into at most 12 subtasks under it, each created then given its parent', async () => {
    setPlan(rig.svc, [task('a', 'Launch prep')]);
    const page = await planPage(rig);
    await open(page, 'Launch prep');
    const reply = Array.from({ length: 15 }, (_, i) => `- [ ] Step ${i + 1}\n`).join('');
    rig.svc.chat.scripts.push([{ delta: reply.slice(0, 40) }, { delta: reply.slice(40) }, { done: true }].map((e) => `data: ${JSON.stringify(e)}\n\n`));
    await page.click('.pd-foot button:has-text("Break into subtasks")');
    await waitForToast(page, 'Added 12 subtasks');
    expect(JSON.parse(rig.svc.log.last('POST', CHAT)!.body)).toEqual({
      prompt: 'Break the task "Launch prep" into 3-6 concrete, actionable subtasks. Return ONLY a short markdown checklist, one subtask per line, no preamble.',
      project: 'Atlas launch',
    });
    // The writes, in order; a preflight or a read of the same paths carries no body.
    const created = rig.svc.log
      .filter(null, (p) => p === TASK || p === META)
      .filter((e) => e.method === 'POST' || e.method === 'PUT')
      .map((e) => [e.method, JSON.parse(e.body)]);
    expect(created).toHaveLength(24);
    for (let i = 0; i < 12; i++) {
      expect(created[2 * i]).toEqual(['POST', { scope: 'project', project: 'Atlas launch', title: `Step ${i + 1}` }]);
      expect(created[2 * i + 1][0]).toBe('PUT');
      expect(created[2 * i + 1][1].meta).toEqual({ parent: 'a' });
    }
    await page.close();
  });

  it('says the assistant is unavailable when the chat fails, and creates nothing', async () => {
    setPlan(rig.svc, [task('a', 'Launch prep')]);
    const page = await planPage(rig);
    await open(page, 'Launch prep');
    rig.svc.switches.respond({ path: CHAT, status: 500, body: 'down' });
    await page.click('.pd-foot button:has-text("Break into subtasks")');
    await waitForToast(page, 'AI is unavailable right now');
    expect(await text(page, '.pd-ai')).toBe('Break into subtasks');
    expect(rig.svc.log.count('POST', TASK)).toBe(0);
    await page.close();
  });
});

describe('moving', () => {
  it('reads "Moving…" while the move runs, then follows the task under its new id', async () => {
    setPlan(rig.svc, [task('a', 'Alpha')]);
    const page = await planPage(rig);
    await open(page, 'Alpha');
    const hold = rig.svc.switches.hold({ method: 'POST', path: MOVE, times: 1 });
    await chipOf(page, 'Scope').click();
    expect(await texts(page, '.pd-menu .ps-menu-head')).toEqual(['Move this task to']);
    expect(await page.$eval('.pd-menu .ps-menu-item:has-text("Atlas launch")', (e) => (e as HTMLButtonElement).disabled)).toBe(true);
    await page.click('.pd-menu .ps-menu-item:has-text("Just you (personal)")');
    await hold.arrived(1);
    expect(await chipOf(page, 'Scope').textContent()).toBe('Moving…');
    expect(await chipOf(page, 'Scope').isDisabled()).toBe(true);
    hold.release(0);
    await waitForToast(page, 'Moved');
    expect(await chipOf(page, 'Scope').textContent()).toBe('Just you');
    const moved = rig.svc.data.plan.org_northwind[0];
    expect(moved.id).not.toBe('a');
    // The drawer shows the moved task: its next edit goes to the new id.
    await chipOf(page, 'Priority').click();
    await page.click('.pd-menu .ps-menu-item:has-text("Urgent")');
    await answered(rig.svc, 'PUT', META, 1);
    expect(bodies(rig.svc, 'PUT', META)).toEqual([{ scope: 'user', id: moved.id, meta: { status: 'todo', priority: 'urgent' } }]);
    expect(await text(page, '.pd-where div:last-child')).toBe('scope: user');

    rig.svc.switches.respond({ method: 'POST', path: MOVE, status: 500, body: 'down', times: 1 });
    await chipOf(page, 'Scope').click();
    await page.click('.pd-menu .ps-menu-item:has-text("Master context")');
    await waitForToast(page, "Couldn't move task");
    expect(await chipOf(page, 'Scope').textContent()).toBe('Just you');
    await page.close();
  });
});

describe('pickers', () => {
  it('sets and removes a parent, toggles a dependency, and writes nothing for a tag already there', async () => {
    setPlan(rig.svc, [task('a', 'Alpha', { order: 0, tags: ['ops'] }), task('b', 'Beta', { order: 1 }), task('c', 'Gamma', { order: 2 })]);
    const page = await planPage(rig);
    await open(page, 'Alpha');

    await chipOf(page, 'Parent').click();
    expect(await page.evaluate(() => (document.activeElement as HTMLInputElement).placeholder)).toBe('Filter items…');
    await page.keyboard.type('gam');
    expect(await texts(page, '.pd-menu .ps-menu-item')).toEqual(['None', 'Gamma']);
    await page.click('.pd-menu .ps-menu-item:has-text("Gamma")');
    expect(await chipOf(page, 'Parent').textContent()).toBe('Gamma');
    await chipOf(page, 'Parent').click();
    expect(await page.$eval('.pd-filter', (e) => (e as HTMLInputElement).value)).toBe('');
    await page.click('.pd-menu .ps-menu-item:has-text("None")');
    expect(await chipOf(page, 'Parent').textContent()).toBe('None');

    await chipOf(page, 'Dependencies').click();
    await page.keyboard.type('zzz');
    expect(await texts(page, '.pd-menu .pd-none')).toEqual(['No items']);
    await page.fill('.pd-filter', '');
    await page.click('.pd-menu .ps-menu-item:has-text("Beta")');
    expect(await chipOf(page, 'Dependencies').textContent()).toBe('1 dependency');
    await page.click('.pd-menu .ps-menu-item:has-text("Beta")');
    expect(await chipOf(page, 'Dependencies').textContent()).toBe('None');
    await chipOf(page, 'Dependencies').click();

    await page.click('.pd-taginput');
    await page.keyboard.type('ops');
    await page.keyboard.press('Enter');
    expect(await page.$eval('.pd-taginput', (e) => (e as HTMLInputElement).value)).toBe('');
    await answered(rig.svc, 'PUT', META, 4);
    await page.click('.pd-close');
    await page.waitForSelector('.pd-root', { state: 'detached' });
    const metas = bodies(rig.svc, 'PUT', META).map((b) => b.meta);
    expect(metas).toEqual([
      { status: 'todo', order: 0, tags: ['ops'], parent: 'c' },
      { status: 'todo', order: 0, tags: ['ops'] },
      { status: 'todo', order: 0, tags: ['ops'], deps: ['b'] },
      { status: 'todo', order: 0, tags: ['ops'], deps: [] },
    ]);
    await page.close();
  });
});

describe('keeping its place', () => {
  it('is where the user left it after a choice in a picker, and Escape closes the picker before the drawer', async () => {
    setPlan(rig.svc, [task('a', 'Alpha', { order: 0 }), task('b', 'Beta', { order: 1 })]);
    const page = await planPage(rig);
    // A low window: the Status picker runs past the drawer's bottom and scrolls itself into view.
    await page.setViewportSize({ width: 1360, height: 520 });
    await open(page, 'Alpha');
    const scrollTop = () => page.$eval('.pd-body', (b) => b.scrollTop);
    const chipTop = async () => (await chipOf(page, 'Status').boundingBox())!.y;
    const before = await chipTop();
    await chipOf(page, 'Status').click();
    await waitFor(async () => (await scrollTop()) > 0, 5_000, 'the picker in view');
    await page.click('.pd-menu .ps-menu-item:has-text("Review")');
    expect(await chipOf(page, 'Status').textContent()).toBe('Review');
    expect(await scrollTop()).toBe(0);
    expect(await chipTop()).toBe(before);

    // Escape: the picker (typed filter and all), then the drawer.
    await chipOf(page, 'Dependencies').click();
    await page.keyboard.type('bet');
    await page.keyboard.press('Escape');
    await page.waitForSelector('.pd-menu', { state: 'detached' });
    expect(await page.locator('.pd-root').count()).toBe(1);
    await page.keyboard.press('Escape');
    await page.waitForSelector('.pd-root', { state: 'detached' });

    // A second Escape that comes as soon as the picker is gone, before the
    // next frame, closes the drawer too.
    await open(page, 'Alpha');
    await chipOf(page, 'Dependencies').click();
    await page.waitForSelector('.pd-menu');
    await page.evaluate(async () => {
      const escape = () =>
        (document.activeElement ?? document.body).dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true, cancelable: true }));
      escape();
      for (let i = 0; i < 3 && document.querySelector('.pd-menu'); i++) await Promise.resolve();
      if (document.querySelector('.pd-menu')) throw new Error('the picker did not close');
      escape();
    });
    await page.waitForSelector('.pd-root', { state: 'detached' });
    await page.close();
  });
});
