// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installDeferredFetch, settle, type DeferredFetch } from './testing/deferred-fetch';
import type { PlanItem } from './plan-item';

type Store = typeof import('./plan-store');
let store: Store;
let net: DeferredFetch;

const META = '/api/mobile/plan/meta';
const NEXT = '/api/mobile/nextsteps';

function task(id: string, extra: Partial<PlanItem> = {}): PlanItem {
  return { id, type: 'task', title: id.toUpperCase(), checked: false, line: 4, source: `notes/${id}.md`, section: '', scope: 'project', project: 'Atlas', meta: {}, ...extra };
}

const seed = (...items: PlanItem[]) => (store.planItems.value = items);
const byId = (id: string) => store.planItems.value.find((i) => i.id === id);
const ids = () => store.planItems.value.map((i) => i.id);
/** "ok" or "fail" once the promise settles. */
const outcome = (p: Promise<unknown>) => p.then(() => 'ok', () => 'fail');

beforeEach(async () => {
  localStorage.clear();
  localStorage.setItem('lyrvan.api.base', 'https://svc.example.com');
  localStorage.setItem('lyrvan.tok.access', 'tok');
  localStorage.setItem('lyrvan.tok.expires_at', String(Date.now() + 3_600_000));
  localStorage.setItem('lyrvan.active.org', 'org_a');
  net = installDeferredFetch();
  vi.resetModules();
  store = await import('./plan-store');
});
afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe('metadata writes', () => {
  it('sends one PUT at a time per scope and project, each with the whole record, beside other chains', async () => {
    seed(task('a'), task('b', { scope: 'user', project: undefined }));
    const atlas = store.metaWriteKey('project', 'Atlas');
    const mine = store.metaWriteKey('user');
    const edits = [
      store.updatePlanMeta('a', { status: 'todo' }),
      store.updatePlanMeta('a', { priority: 'high' }),
      store.updatePlanMeta('a', { status: 'review' }),
    ].map(outcome);
    const other = outcome(store.updatePlanMeta('b', { assignee: 'Mira' }));
    expect(byId('a')!.meta).toEqual({ status: 'review', priority: 'high' });

    await net.until(2);
    await settle();
    expect(net.requests.map((r) => [r.method, r.url, r.body])).toEqual([
      ['PUT', META, { scope: 'project', project: 'Atlas', id: 'a', meta: { status: 'todo' } }],
      ['PUT', META, { scope: 'user', id: 'b', meta: { assignee: 'Mira' } }],
    ]);
    expect(net.requests[0].headers).toMatchObject({ Authorization: 'Bearer tok', 'X-Lyrvan-Active-Org': 'org_a', 'Content-Type': 'application/json', Accept: 'application/json' });

    net.requests[1].answer();
    net.requests[0].answer(500, 'down'); // the chain goes on after a refusal
    await net.until(3);
    await settle();
    expect([...store.pendingMetaWrites.value.keys()]).toEqual([atlas]);
    expect(net.requests[2].body.meta).toEqual({ status: 'todo', priority: 'high' });
    expect(net.requests).toHaveLength(3);

    net.requests[2].answer();
    await net.until(4);
    expect(store.pendingMetaWrites.value.has(atlas)).toBe(true); // the tail is still out
    expect(net.requests[3].body.meta).toEqual({ status: 'review', priority: 'high' });
    net.requests[3].answer();
    await settle();
    expect(store.pendingMetaWrites.value.size).toBe(0);
    expect(store.pendingMetaWrites.value.has(mine)).toBe(false);
    // The refused first edit was carried by the later writes, which were accepted.
    expect(await Promise.all([...edits, other])).toEqual(['ok', 'ok', 'ok', 'ok']);
    expect(byId('a')!.meta).toEqual({ status: 'review', priority: 'high' });
  });

  it.each([
    ['refused then accepted', [500, 200], { status: 'todo', priority: 'high' }, ['ok', 'ok']],
    ['accepted then refused', [200, 500], { status: 'todo' }, ['ok', 'fail']],
    ['refused twice', [500, 500], { order: 3 }, ['fail', 'fail']],
  ])('two edits %s leave the screen at what the service holds', async (_, statuses, shown, results) => {
    seed(task('a', { meta: { order: 3 } }));
    const edits = [store.updatePlanMeta('a', { status: 'todo', order: undefined }), store.updatePlanMeta('a', { priority: 'high' })].map(outcome);
    for (let i = 0; i < 2; i++) {
      await net.until(i + 1);
      net.requests[i].answer(statuses[i], statuses[i] === 200 ? { ok: true } : 'refused');
    }
    expect(await Promise.all(edits)).toEqual(results);
    expect(byId('a')!.meta).toEqual(shown);
  });

  it('reverts only the refused item in the list as it stands, and brings back nothing a load removed', async () => {
    seed(task('a', { meta: { status: 'todo' } }), task('b', { scope: 'user', project: undefined }));
    const a = outcome(store.updatePlanMeta('a', { status: 'blocked' }));
    const b = store.updatePlanMeta('b', { status: 'review' });
    await net.until(2);
    const putOf = (id: string) => net.of('PUT', META).find((r) => r.body.id === id)!;
    const [putA, putB] = [putOf('a'), putOf('b')];
    putB.answer();
    await b;
    const created = store.addPlanTask('user', undefined, 'C');
    await net.until(3);
    net.requests[2].answer(200, task('c', { scope: 'user', project: undefined }));
    await created;
    putA.answer(500, 'no');
    expect(await a).toBe('fail');
    expect(store.planItems.value.map((i) => [i.id, i.meta.status])).toEqual([['a', 'todo'], ['b', 'review'], ['c', undefined]]);

    const again = outcome(store.updatePlanMeta('a', { status: 'done' }));
    const load = store.loadPlan();
    await net.until(5);
    net.of('GET', '/api/mobile/plan')[0].answer(200, { items: [task('b')] });
    await load;
    net.of('PUT', META)[2].answer(500, 'no');
    expect(await again).toBe('fail');
    await settle();
    expect(ids()).toEqual(['b']);
  });

  it('leaves cleared fields and a missing project out of the body, never as null', async () => {
    seed(task('a', { scope: 'user', project: undefined, meta: { due: '2026-03-04', status: 'todo', tags: ['x'] } }));
    void store.updatePlanMeta('a', { due: undefined, tags: undefined });
    await net.until(1);
    expect(net.requests[0].text).toBe('{"scope":"user","id":"a","meta":{"status":"todo"}}');
  });

  it('counts an empty 2xx answer as accepted and a body that is not JSON as refused', async () => {
    seed(task('a'), task('b'));
    const empty = outcome(store.updatePlanMeta('a', { status: 'todo' }));
    await net.until(1);
    net.requests[0].answer(204);
    expect(await empty).toBe('ok');
    expect(byId('a')!.meta.status).toBe('todo');
    const garbled = outcome(store.updatePlanMeta('b', { status: 'todo' }));
    await net.until(2);
    net.requests[1].answer(200, '<html>');
    expect(await garbled).toBe('fail');
    expect(byId('b')!.meta).toEqual({});
  });

  it('rolls back a 429 on PUT and on POST, passes the error on and retries nothing', async () => {
    seed(task('a', { meta: { status: 'todo' } }));
    const put = store.updatePlanMeta('a', { status: 'done' }).catch((e) => e);
    await net.until(1);
    net.requests[0].answer(429, 'slow down');
    expect(await put).toMatchObject({ status: 429 });
    expect(byId('a')!.meta.status).toBe('todo');
    const post = store.addPlanTask('user', undefined, 'X').catch((e) => e);
    await net.until(2);
    net.requests[1].answer(429, 'slow down');
    expect((await post).message).toMatch(/^rate_limited/);
    await settle();
    expect(net.requests).toHaveLength(2);
    expect(ids()).toEqual(['a']);
  });

  it('writes order for every item whose position changed, in one publish', async () => {
    seed(task('a', { meta: { order: 0 } }), task('b', { meta: { order: 1 } }), task('c', { meta: { order: 2 } }), task('d'));
    let publishes = 0;
    const stop = store.planItems.subscribe(() => publishes++);
    publishes = 0;
    store.reorderPlanItems(['a', 'c', 'b', 'gone', 'd']);
    stop();
    expect(publishes).toBe(1);
    expect(store.planItems.value.map((i) => i.meta.order)).toEqual([0, 2, 1, 4]);
    await net.until(1);
    net.answerAll();
    await settle();
    net.answerAll();
    await settle();
    net.answerAll();
    await settle();
    expect(net.requests.map((r) => [r.body.id, r.body.meta.order])).toEqual([['c', 1], ['b', 2], ['d', 4]]);
    store.reorderPlanItems(['a', 'c', 'b', 'x', 'd']);
    await settle();
    expect(net.requests).toHaveLength(3);
  });
});

describe('an organisation switch', () => {
  it('waits for every queued metadata write, each sent for the organisation it was made in', async () => {
    seed(task('a'));
    const orgs = await import('../foundation/orgs');
    const edits = [store.updatePlanMeta('a', { status: 'todo' }), store.updatePlanMeta('a', { priority: 'high' })].map(outcome);
    const reload = vi.fn();
    const switched = orgs.switchOrg('org_b', reload);
    await net.until(1);
    net.requests[0].answer();
    await net.until(2);
    await settle();
    expect(reload).not.toHaveBeenCalled();
    net.requests[1].answer();
    await switched;
    expect(await Promise.all(edits)).toEqual(['ok', 'ok']);
    expect(reload).toHaveBeenCalledTimes(1);
    expect(net.requests.map((r) => r.headers['X-Lyrvan-Active-Org'])).toEqual(['org_a', 'org_a']);
  });
});

describe('done toggles', () => {
  it('sends the second toggle of a task only after the first was answered', async () => {
    seed(task('a'));
    const first = store.setPlanItemDone(byId('a')!, true);
    const second = store.setPlanItemDone(byId('a')!, false);
    await net.until(1);
    await settle();
    expect(net.requests).toHaveLength(1);
    expect(net.requests[0]).toMatchObject({ method: 'PATCH', url: NEXT, body: { source: 'notes/a.md', line: 4, checked: true } });
    net.requests[0].answer();
    await net.until(2);
    expect(net.requests[1].body).toEqual({ source: 'notes/a.md', line: 4, checked: false });
    net.requests[1].answer(500, 'no');
    await first;
    await expect(second).rejects.toMatchObject({ status: 500 });
    expect(byId('a')!.checked).toBe(true); // back to what the service accepted last
  });

  it('keeps a stored status when a task is marked done, and gives a "done" status back when it is undone', async () => {
    seed(task('a', { meta: { status: 'blocked' } }), task('b', { meta: { status: 'done' } }));
    void store.setPlanItemDone(byId('a')!, true);
    await net.until(1);
    expect(net.requests.map((r) => r.method)).toEqual(['PATCH']);
    expect(store.statusOf(byId('a')!)).toBe('blocked');

    void store.setPlanItemDone(byId('b')!, false);
    await net.until(3);
    expect(net.requests.slice(1).map((r) => [r.method, r.body])).toEqual([
      ['PATCH', { source: 'notes/b.md', line: 4, checked: false }],
      ['PUT', { scope: 'project', project: 'Atlas', id: 'b', meta: { status: 'todo' } }],
    ]);
    expect(store.statusOf(byId('b')!)).toBe('todo');
  });

  it.each([
    ['a "review" feature marked done', { status: 'review' }, false, true, { status: 'done', prevStatus: 'review' }],
    ['it marked not done again', { status: 'done', prevStatus: 'review' }, true, false, { status: 'review' }],
    ['a feature created done', { status: 'done' }, true, false, { status: 'todo' }],
    ['a feature without a status', {}, false, true, { status: 'done' }],
  ])('%s stores its status in the metadata', async (_, meta, checked, done, expected) => {
    seed(task('f', { type: 'feature', source: '', line: 0, meta, checked }));
    const write = store.setPlanItemDone(byId('f')!, done);
    await net.until(1);
    expect(net.requests[0]).toMatchObject({ method: 'PUT', body: { id: 'f', meta: expected } });
    expect(byId('f')).toMatchObject({ checked: done, meta: expected });
    net.requests[0].answer(500, 'no');
    await expect(write).rejects.toBeTruthy();
    expect(byId('f')).toMatchObject({ checked, meta });
  });
});

describe('rename and move', () => {
  it('keeps an edit made while a rename was out, and sends it under the answered id', async () => {
    seed(task('a', { meta: { priority: 'low' } }), task('z'));
    const renamed = store.renamePlanItem(byId('a')!, '  Better title ');
    await net.until(1);
    expect(net.requests[0]).toMatchObject({
      url: '/api/mobile/plan/task/rename',
      body: { scope: 'project', project: 'Atlas', source: 'notes/a.md', line: 4, title: 'Better title', id: 'a' },
    });
    const edit = store.updatePlanMeta('a', { status: 'review' });
    await settle();
    expect(net.requests).toHaveLength(1);
    net.requests[0].answer(200, { ...task('a2'), title: 'Better title', meta: { priority: 'low' } });
    expect((await renamed).id).toBe('a2');
    await net.until(2);
    expect(net.requests[1].body).toEqual({ scope: 'project', project: 'Atlas', id: 'a2', meta: { priority: 'low', status: 'review' } });
    net.requests[1].answer();
    await edit;
    expect(store.planItems.value.map((i) => [i.id, i.title, i.meta])).toEqual([
      ['a2', 'Better title', { priority: 'low', status: 'review' }],
      ['z', 'Z', {}],
    ]);
  });

  it('sends nothing for a blank or unchanged title, and renames a feature in the page only', async () => {
    seed(task('a'), task('f', { type: 'feature', title: 'Old' }));
    expect(await store.renamePlanItem(byId('a')!, '  ')).toBe(byId('a'));
    expect(await store.renamePlanItem(byId('a')!, ' A ')).toBe(byId('a'));
    expect((await store.renamePlanItem(byId('f')!, 'New')).title).toBe('New');
    expect(byId('f')!.title).toBe('New');
    await settle();
    expect(net.requests).toHaveLength(0);
  });

  it('moves a task only after its pending write, and an edit during the move goes to the new id', async () => {
    seed(task('a'));
    const edit = store.updatePlanMeta('a', { priority: 'low' });
    await net.until(1);
    const moved = store.movePlanTask(byId('a')!, { scope: 'user' });
    await settle();
    expect(net.requests).toHaveLength(1);
    net.requests[0].answer();
    await net.until(2);
    expect(net.requests[1]).toMatchObject({
      url: '/api/mobile/plan/task/move',
      body: { source: 'notes/a.md', line: 4, id: 'a', from_scope: 'project', from_project: 'Atlas', to_scope: 'user' },
    });
    expect('to_project' in net.requests[1].body).toBe(false);
    const during = store.updatePlanMeta('a', { status: 'blocked' });
    const done = store.setPlanItemDone(byId('a')!, true);
    await settle();
    expect(net.requests).toHaveLength(2);
    net.requests[1].answer(200, task('m1', { scope: 'user', project: undefined, source: 'plan/personal.md', line: 2, meta: { priority: 'low' } }));
    await moved;
    await net.until(4);
    expect(net.of('PUT', META)[1].body).toEqual({ scope: 'user', id: 'm1', meta: { priority: 'low', status: 'blocked' } });
    expect(net.of('PATCH', NEXT)[0].body).toEqual({ source: 'plan/personal.md', line: 2, checked: true });
    net.answerAll();
    await Promise.all([edit, during, done]);
    expect(store.planItems.value).toMatchObject([{ id: 'm1', scope: 'user', checked: true, meta: { priority: 'low', status: 'blocked' } }]);
  });

  it('refuses to move a feature or a risk before any request', async () => {
    for (const type of ['feature', 'risk'] as const) {
      await expect(store.movePlanTask(task('x', { type }), { scope: 'user' })).rejects.toThrow('only tasks can be moved');
    }
    expect(net.requests).toHaveLength(0);
  });
});

describe('loading', () => {
  it('applies only the newest of overlapping loads and stays loading until it ends', async () => {
    const first = store.loadPlan();
    const second = store.loadPlan();
    await net.until(2);
    expect(net.requests[0].url).toBe('/api/mobile/plan?org=org_a');
    net.requests[0].answer(200, { items: [task('old')] });
    await first;
    expect(store.planLoading.value).toBe(true);
    expect(ids()).toEqual([]);
    net.requests[1].answer(200, { items: [task('new')] });
    await second;
    expect([ids(), store.planLoading.value]).toEqual([['new'], false]);

    const third = store.loadPlan();
    const fourth = store.loadPlan();
    await net.until(4);
    net.requests[3].answer(200, { items: [task('newest')] });
    net.requests[2].answer(200, { items: [task('stale')] });
    await Promise.all([third, fourth]);
    expect(ids()).toEqual(['newest']);
  });

  it('shows one row for a held create whose item a load brought, and keeps edits still on their way', async () => {
    seed(task('a', { meta: { status: 'todo' } }));
    const created = store.addPlanTask('project', 'Atlas', 'N');
    const edit = store.updatePlanMeta('a', { status: 'review' });
    const load = store.loadPlan();
    await net.until(3);
    net.of('GET', '/api/mobile/plan')[0].answer(200, { items: [task('a', { meta: { status: 'todo' } }), task('n')] });
    await load;
    expect(byId('a')!.meta.status).toBe('review');
    net.of('POST', '/api/mobile/plan/task')[0].answer(200, task('n', { title: 'N' }));
    await created;
    expect(ids()).toEqual(['a', 'n']);
    expect(byId('n')!.title).toBe('N');
    net.of('PUT', META)[0].answer(500, 'no');
    await expect(edit).rejects.toBeTruthy();
    expect(byId('a')!.meta.status).toBe('todo'); // the loaded record
  });

  it('keeps an edit and a tick the service accepted after the load was sent over the loaded record', async () => {
    seed(task('a', { meta: { status: 'todo' } }), task('b'), task('c', { meta: { status: 'todo' } }));
    const early = store.updatePlanMeta('c', { status: 'blocked' });
    await net.until(1);
    net.requests[0].answer();
    await early;
    const load = store.loadPlan();
    const edit = store.updatePlanMeta('a', { status: 'review' });
    const tick = store.setPlanItemDone(byId('b')!, true);
    await net.until(4);
    net.of('PUT', META)[1].answer();
    net.of('PATCH', NEXT)[0].answer();
    await Promise.all([edit, tick]);
    // The answer was read before the writes: it holds the old records.
    net.of('GET', '/api/mobile/plan')[0].answer(200, {
      items: [task('a', { meta: { status: 'todo' } }), task('b'), task('c', { meta: { status: 'todo' } }), task('d')],
    });
    await load;
    expect(store.planItems.value.map((i) => [i.id, i.meta.status ?? null, i.checked])).toEqual([
      ['a', 'review', false],
      ['b', null, true],
      // Accepted before the load was sent: the service's answer holds.
      ['c', 'todo', false],
      ['d', null, false],
    ]);
    // A later load is the service's word again.
    const again = store.loadPlan();
    await net.until(5);
    net.requests[4].answer(200, { items: [task('a', { meta: { status: 'done' } })] });
    await again;
    expect(byId('a')!.meta.status).toBe('done');
  });

  it.each([
    [404, []],
    [501, []],
    [500, ['kept']],
  ])('an answer of %i gives %j', async (status, expected) => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    seed(task('kept'));
    const load = store.loadPlan();
    await net.until(1);
    net.requests[0].answer(status, 'x');
    await load;
    expect(ids()).toEqual(expected);
    expect(store.planLoading.value).toBe(false);
    expect(warn.mock.calls.some((c) => c[0] === 'loadPlan failed:')).toBe(status === 500);
  });

  it('reads bad records with type checks and skips those without a text id', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const load = store.loadPlan();
    await net.until(1);
    net.requests[0].answer(200, {
      items: [
        'nonsense', null, { title: 'no id' }, { id: 7 },
        { id: 'a', type: 'task', title: 5, checked: 'yes', line: '3', meta: [1], tags: 'x' },
        { id: 'b', meta: { tags: ['t', 3], duration: 'long', milestone: true, extra: { kept: 1 } }, project: '' },
      ],
    });
    await load;
    expect(store.planItems.value).toEqual([
      { id: 'a', type: 'task', title: '', checked: false, line: 0, source: '', section: '', scope: '', meta: {}, tags: 'x' },
      { id: 'b', type: 'task', title: '', checked: false, line: 0, source: '', section: '', scope: '', meta: { tags: ['t'], milestone: true, extra: { kept: 1 } } },
    ]);
    expect(warn).toHaveBeenCalledTimes(4);

    for (const answer of [{ items: 'x' }, {}, null]) {
      const again = store.loadPlan();
      await net.until(net.requests.length + 1);
      net.requests.at(-1)!.answer(200, answer);
      await again;
      expect(ids()).toEqual([]);
    }
  });
});

describe('accessors', () => {
  it('reads the org query into the path', () => {
    expect([store.withOrgQuery('/p'), store.withOrgQuery('/p?x=1')]).toEqual(['/p?org=org_a', '/p?x=1&org=org_a']);
    localStorage.removeItem('lyrvan.active.org');
    expect(store.withOrgQuery('/p')).toBe('/p');
  });

  it('adds the rename and move paths to the endpoint table', () => {
    expect(Object.keys(store.planEndpoints)).toHaveLength(54);
    expect([store.planEndpoints.planTaskRename, store.planEndpoints.planTaskMove, store.planEndpoints.planMeta]).toEqual([
      '/api/mobile/plan/task/rename', '/api/mobile/plan/task/move', '/api/mobile/plan/meta',
    ]);
  });

  it('marks the current place among the move targets, projects from the plan in locale order', () => {
    seed(task('a', { project: 'zeta' }), task('b', { project: 'Alpha' }), task('c', { project: undefined, scope: 'user' }));
    const targets = (item: PlanItem) => store.planMoveTargets(item).map((t) => `${t.label}${t.active ? ' *' : ''}`);
    expect(targets(byId('c')!)).toEqual(['Just you (personal) *', 'Master context', 'Alpha', 'zeta']);
    expect(targets(byId('a')!)).toEqual(['Just you (personal)', 'Master context', 'Alpha', 'zeta *']);
    expect(store.planMoveTargets(byId('b')!)[2].target).toEqual({ scope: 'project', project: 'Alpha' });
    expect([byId('a')!, byId('c')!, task('m', { project: undefined, scope: 'master' })].map(store.itemScopeLabel)).toEqual(['zeta', 'Just you', 'Master context']);
  });

  it.each([
    ['- [ ] Write spec\n2) Review\n# Heading\n', ['Write spec', 'Review']],
    ['* [x] One\r\n+ [X]   Two  \n  10. Three\n\n- ' + 'x'.repeat(201) + '\n- ' + 'y'.repeat(200), ['One', 'Two', 'Three', 'y'.repeat(200)]],
    [Array.from({ length: 15 }, (_, i) => `- [ ] Step ${i + 1}`).join('\n'), Array.from({ length: 12 }, (_, i) => `Step ${i + 1}`)],
    ['Sure! Here you go:\n- [ ] #hashtag first', ['Sure! Here you go:']],
  ])('parseChecklist(%j)', (input, expected) => {
    expect(store.parseChecklist(input)).toEqual(expected);
  });

  it('reads status and priority with their fallbacks', () => {
    expect([task('a'), task('b', { checked: true }), task('c', { checked: true, meta: { status: 'blocked' } })].map(store.statusOf)).toEqual(['backlog', 'done', 'blocked']);
    expect([task('a'), task('b', { meta: { priority: 'urgent' } })].map(store.priorityOf)).toEqual(['normal', 'urgent']);
  });
});
