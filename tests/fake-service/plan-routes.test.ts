// The local service's plan endpoints: what each checks, what each write does
// to the plan and the vault, and writes held and let go out of order.
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { SAMPLE_PERSONAL_TOKEN } from './identity.mjs';
import { startFakeService, type FakeService } from './server.mjs';

let svc: FakeService;
beforeAll(async () => {
  svc = await startFakeService();
});
afterAll(() => svc.close());
beforeEach(async () => {
  svc.switches.reset();
  svc.log.clear();
  // Each case starts from the sample plan and vault.
  const seedModule: string = './seed.mjs';
  const { seed } = (await import(seedModule)) as { seed: () => FakeService['data'] };
  const fresh = seed();
  svc.data.plan = fresh.plan;
  svc.data.vault = fresh.vault;
});

const headers = { Authorization: `Bearer ${SAMPLE_PERSONAL_TOKEN}`, 'Content-Type': 'application/json' };
async function call(method: string, path: string, body?: unknown) {
  const res = await fetch(svc.url + path, { method, headers, body: body === undefined ? undefined : JSON.stringify(body) });
  const text = await res.text();
  return { status: res.status, body: text ? JSON.parse(text) : null };
}
const plan = () => svc.data.plan.org_northwind as Array<Record<string, any>>; // eslint-disable-line @typescript-eslint/no-explicit-any
const item = (id: string) => plan().find((i) => i.id === id)!;
const note = (path: string) => svc.data.vault.org_northwind[path]?.content.toString('utf8');
const lineOf = (path: string, n: number) => note(path).split('\n')[n - 1];
const PLAN_NOTE = 'notes/atlas/launch-plan.md';

describe('plan endpoints', () => {
  it('lists the organisation\'s plan items with tasks on real checklist lines', async () => {
    const { status, body } = await call('GET', '/api/mobile/plan?org=org_northwind');
    expect(status).toBe(200);
    const types = new Set(body.items.map((i: { type: string }) => i.type));
    expect([...types].sort()).toEqual(['feature', 'risk', 'task']);
    expect(new Set(body.items.map((i: { scope: string }) => i.scope))).toEqual(new Set(['project', 'master', 'user']));
    for (const t of body.items.filter((i: { type: string }) => i.type === 'task')) {
      expect(lineOf(t.source, t.line)).toBe(`- [${t.checked ? 'x' : ' '}] ${t.title}`);
    }
    expect(body.items.find((i: { type: string }) => i.type === 'risk').risk).toMatchObject({ severity: 'high', acked: false });
    expect((await call('GET', '/api/mobile/plan?org=org_fernhill')).body).toEqual({ items: [] });
  });

  it.each([
    ['PUT', '/api/mobile/plan/meta', { scope: 'project', project: 'Atlas launch', id: 'tsk_1', meta: { due: null } }, 400],
    ['PUT', '/api/mobile/plan/meta', { scope: 'project', project: 'Atlas launch', id: 'tsk_1', meta: { deps: 'tsk_2' } }, 400],
    ['PUT', '/api/mobile/plan/meta', { scope: 'project', project: 'Atlas launch', id: 'tsk_1', meta: [] }, 400],
    ['PUT', '/api/mobile/plan/meta', { scope: 'project', project: null, id: 'tsk_1', meta: {} }, 400],
    ['PUT', '/api/mobile/plan/meta', { scope: 'project', project: 'Atlas launch', id: 'nope', meta: {} }, 404],
    ['PUT', '/api/mobile/plan/meta', { scope: 'user', id: 'tsk_1', meta: {} }, 404],
    ['PATCH', '/api/mobile/nextsteps', { source: PLAN_NOTE, line: '8', checked: true }, 400],
    ['PATCH', '/api/mobile/nextsteps', { source: PLAN_NOTE, line: 7, checked: true }, 404],
    ['PATCH', '/api/mobile/nextsteps', { source: 'notes/none.md', line: 1, checked: true }, 404],
    ['POST', '/api/mobile/plan/task', { scope: 'user', title: 5 }, 400],
    ['POST', '/api/mobile/plan/task', { scope: 'project', title: 'No project' }, 400],
    ['POST', '/api/mobile/plan/feature', { scope: 'user', title: '  ' }, 400],
    ['POST', '/api/mobile/plan/task/rename', { scope: 'project', project: 'Atlas launch', source: PLAN_NOTE, line: 9, title: 'X', id: 'tsk_1' }, 404],
    ['POST', '/api/mobile/plan/task/rename', { scope: 'project', project: 'Atlas launch', source: PLAN_NOTE, line: 8, title: 'X', id: 'ftr_1' }, 404],
    ['POST', '/api/mobile/plan/task/move', { source: PLAN_NOTE, line: 8, id: 'tsk_1', from_scope: 'user', to_scope: 'master' }, 404],
    ['POST', '/api/mobile/plan/task/move', { source: PLAN_NOTE, line: 8, id: 'tsk_1', from_scope: 'project', from_project: 'Atlas launch', to_scope: 'project' }, 400],
  ])('%s %s %j answers %i and changes nothing', async (method, path, body, status) => {
    const before = JSON.stringify(svc.data.plan) + note(PLAN_NOTE);
    expect((await call(method, path, body)).status).toBe(status);
    expect(JSON.stringify(svc.data.plan) + note(PLAN_NOTE)).toBe(before);
  });

  it('replaces the metadata record whole, and a feature\'s status sets its check mark', async () => {
    const put = await call('PUT', '/api/mobile/plan/meta', { scope: 'project', project: 'Atlas launch', id: 'tsk_1', meta: { status: 'review' } });
    expect(put).toEqual({ status: 200, body: { ok: true, id: 'tsk_1', meta: { status: 'review' } } });
    expect(item('tsk_1').meta).toEqual({ status: 'review' });
    await call('PUT', '/api/mobile/plan/meta', { scope: 'master', id: 'ftr_2', meta: { status: 'done', prevStatus: 'backlog' } });
    expect(item('ftr_2').checked).toBe(true);
  });

  it('ticks and unticks the checklist line of a task', async () => {
    const t = item('tsk_2');
    expect((await call('PATCH', '/api/mobile/nextsteps', { source: t.source, line: t.line, checked: true })).status).toBe(200);
    expect([lineOf(t.source, t.line), item('tsk_2').checked]).toEqual(['- [x] Record the product walkthrough', true]);
    await call('PATCH', '/api/mobile/nextsteps', { source: t.source, line: t.line, checked: false });
    expect(lineOf(t.source, t.line)).toBe('- [ ] Record the product walkthrough');
  });

  it('appends a new task to its place file, and creates features without one', async () => {
    const a = (await call('POST', '/api/mobile/plan/task', { scope: 'user', title: ' Call the printer ' })).body;
    const b = (await call('POST', '/api/mobile/plan/task', { scope: 'project', project: 'Atlas launch', title: 'Book the room' })).body;
    const c = (await call('POST', '/api/mobile/plan/task', { scope: 'user', title: 'Second' })).body;
    expect([a.source, a.line, a.title, a.section, a.scope, 'project' in a]).toEqual(['plan/personal.md', 2, 'Call the printer', 'Next steps', 'user', false]);
    expect([b.source, b.project, lineOf(b.source, b.line)]).toEqual(['plan/atlas-launch.md', 'Atlas launch', '- [ ] Book the room']);
    expect(lineOf(c.source, c.line)).toBe('- [ ] Second');
    const f = (await call('POST', '/api/mobile/plan/feature', { scope: 'master', title: 'Dark mode' })).body;
    expect(f).toMatchObject({ type: 'feature', title: 'Dark mode', source: '', line: 0, meta: {} });
    expect(new Set([a.id, b.id, c.id, f.id]).size).toBe(4);
    expect(plan().slice(-4).map((i) => i.id)).toEqual([a.id, b.id, c.id, f.id]);
  });

  it('renames a task on its line under a new id that its dependants follow', async () => {
    const body = { scope: 'project', project: 'Atlas launch', source: PLAN_NOTE, line: 8, title: 'Write the new checklist', id: 'tsk_1' };
    const { status, body: renamed } = await call('POST', '/api/mobile/plan/task/rename', body);
    expect(status).toBe(200);
    expect(renamed.id).not.toBe('tsk_1');
    expect(renamed).toMatchObject({ title: 'Write the new checklist', line: 8, meta: { status: 'in-progress', parent: 'ftr_1' } });
    expect(lineOf(PLAN_NOTE, 8)).toBe('- [ ] Write the new checklist');
    expect(item('tsk_2').meta.deps).toEqual([renamed.id]);
    expect((await call('POST', '/api/mobile/plan/task/rename', body)).status).toBe(404); // the old id is gone
  });

  it('moves a task to the target\'s place file, closing the gap it leaves', async () => {
    const body = { source: PLAN_NOTE, line: 8, id: 'tsk_1', from_scope: 'project', from_project: 'Atlas launch', to_scope: 'user' };
    const { status, body: moved } = await call('POST', '/api/mobile/plan/task/move', body);
    expect(status).toBe(200);
    expect(moved).toMatchObject({ scope: 'user', source: 'plan/personal.md', title: 'Write the onboarding checklist', meta: { priority: 'high' } });
    expect('project' in moved).toBe(false);
    expect(lineOf(moved.source, moved.line)).toBe('- [ ] Write the onboarding checklist');
    // The walkthrough moved up into the freed line.
    expect([item('tsk_2').line, lineOf(PLAN_NOTE, 8)]).toEqual([8, '- [ ] Record the product walkthrough']);
    expect(note(PLAN_NOTE)).not.toContain('onboarding checklist');
  });

  it('lets held writes go in any order and logs when each was answered', async () => {
    const hold = svc.switches.hold({ method: 'PUT', path: '/api/mobile/plan/meta', times: 2 });
    const first = call('PUT', '/api/mobile/plan/meta', { scope: 'master', id: 'ftr_2', meta: { status: 'todo' } });
    await hold.arrived(1);
    const second = call('PUT', '/api/mobile/plan/meta', { scope: 'master', id: 'ftr_2', meta: { status: 'review' } });
    await hold.arrived(2);
    hold.release(1);
    expect((await second).status).toBe(200);
    expect(item('ftr_2').meta.status).toBe('review');
    hold.fail(0, 503, { error: 'busy' });
    expect((await first).status).toBe(503);
    expect(item('ftr_2').meta.status).toBe('review');
    const [a, b] = svc.log.filter('PUT', '/api/mobile/plan/meta');
    expect(a.answeredAt!).toBeGreaterThanOrEqual(b.answeredAt!);
    expect([a.status, b.status]).toEqual([503, 200]);
  });
});
