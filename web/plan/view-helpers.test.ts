// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { PlanItem } from './plan-item';
import { installDeferredFetch, settle, type DeferredFetch } from './testing/deferred-fetch';

type Helpers = typeof import('./view-helpers');
type Store = typeof import('./plan-store');
let h: Helpers;
let store: Store;

function item(id: string, extra: Partial<PlanItem> = {}): PlanItem {
  return { id, type: 'task', title: id, checked: false, line: 1, source: `n/${id}.md`, section: '', scope: 'master', meta: {}, ...extra };
}
const meta = (id: string, m: PlanItem['meta'], extra: Partial<PlanItem> = {}) => item(id, { meta: m, ...extra });

beforeEach(async () => {
  localStorage.clear();
  localStorage.setItem('lyrvan.api.base', 'https://svc.example.com');
  vi.resetModules();
  store = await import('./plan-store');
  h = await import('./view-helpers');
});
afterEach(() => vi.unstubAllGlobals());

describe('presentation rules', () => {
  it.each([
    ['zov-duduvode king', 'ZD', 'ZK'],
    ['zov.duduvode', 'ZD', 'Z'],
    ['kim', 'K', 'K'],
    ['  ', '?', ''],
    ['', '?', ''],
    ['ada_roux lee', 'AR', 'AL'],
    ['émile zola', 'ÉZ', 'ÉZ'],
  ])('initials of %j: %j on Board and List, %j in the Table', (name, board, table) => {
    expect([h.initialsOf(name), h.tableInitialsOf(name)]).toEqual([board, table]);
  });

  it.each([
    ['due today', false, meta('a', { due: '2026-03-02' })],
    ['due yesterday', true, meta('a', { due: '2026-03-01' })],
    ['due yesterday as a timestamp', true, meta('a', { due: '2026-03-01T23:00:00Z' })],
    ['due today as a timestamp', false, meta('a', { due: '2026-03-02T08:00:00Z' })],
    ['without a date', false, item('a')],
    ['ending yesterday by start and duration', true, meta('a', { start: '2026-02-26', duration: 2 })],
    ['checked, due last year', false, meta('a', { due: '2025-03-02' }, { checked: true })],
    ['done by status, due last year', false, meta('a', { due: '2025-03-02', status: 'done' })],
    ['due "1 week"', false, meta('a', { due: '1 week' })],
  ])('isOverdue of an item %s is %s', (_, expected, it_) => {
    expect(h.isOverdue(it_, undefined, '2026-03-02')).toBe(expected);
  });

  it('shows dates as "MM-DD" and as a short month', () => {
    expect(['2026-01-10', '2026-01-10T09:00:00Z', '1 week', '', undefined].map(h.planMonthDay)).toEqual(['01-10', '01-10', '1 week', '', '']);
    expect(h.planShortDate('2026-01-05')).toBe('Jan 5');
  });

  it.each([
    ['', 'Master'],
    ['master-context', 'Master'],
    ['projects/q3-launch', 'q3 launch'],
    ['users/mira_h', '@mira h'],
    ['team//north--east', 'team north east'],
  ])('planScopeLabel(%j) = %j', (scope, label) => {
    expect(h.planScopeLabel(scope)).toBe(label);
  });

  it('takes the dominant scope of the plan, the first met on a tie', () => {
    const plan = ['user', 'master', 'master', 'user'].map((scope, i) => item(`i${i}`, { scope, project: i === 0 ? 'Atlas' : undefined }));
    expect([h.dominantScope(plan), h.dominantProject(plan)]).toEqual(['user', 'Atlas']);
    expect(h.dominantScope([...plan, item('x', { scope: 'master' })])).toBe('master');
    expect(h.dominantScope([])).toBe('master-context');
  });

  it('reads progress in the Table form and the Board form', () => {
    const doneByStatus = meta('a', { status: 'done' });
    expect([h.itemProgress(doneByStatus, 'table'), h.itemProgress(doneByStatus, 'board')]).toEqual([0, 100]);
    const over = meta('b', { progress: 140 });
    expect([h.itemProgress(over, 'table'), h.itemProgress(over, 'board')]).toEqual([140, 100]);
    expect(h.itemProgress(item('c', { checked: true }))).toBe(100);
  });

  it('gives colours, labels and flags with their fallbacks', () => {
    expect(h.statusLook('blocked')).toEqual({ label: 'Blocked', color: 'var(--danger)' });
    expect(h.statusLook('paused')).toEqual({ label: 'paused', color: 'var(--fg3)' });
    expect(h.priorityFlag(meta('a', { priority: 'high' }))).toEqual({ letter: 'H', title: 'High priority', color: 'var(--warn)' });
    expect(h.priorityFlag(item('a'))?.letter).toBe('N');
    expect(h.priorityFlag(meta('a', { priority: 'critical' }))).toBeNull();
    expect(h.itemTitle(item('a', { title: '' }))).toBe('Untitled');
  });
});

describe('groups', () => {
  const shape = (groups: ReturnType<Helpers['buildListGroups']>) =>
    groups.map((g) => [g.key, g.label, g.color, g.items.map((i) => i.id).join(','), g.scope, g.project ?? null, g.droppable ?? null]);

  it('builds status columns and sections, unknown statuses after the six', () => {
    const items = [meta('p', { status: 'paused' }), meta('t', { status: 'todo' }), item('d', { checked: true }), meta('t2', { status: 'todo' })];
    expect(shape(h.buildListGroups(items, items, 'status'))).toEqual([
      ['todo', 'To Do', 'var(--info)', 't,t2', 'master', null, null],
      ['done', 'Done', 'var(--ok)', 'd', 'master', null, null],
      ['paused', 'paused', 'var(--fg3)', 'p', 'master', null, null],
    ]);
    const columns = h.buildBoardColumns(items, items, 'status');
    expect(columns.map((c) => c.key)).toEqual(['backlog', 'todo', 'in-progress', 'blocked', 'review', 'done', 'paused']);
    expect(columns.every((c) => c.droppable)).toBe(true);
  });

  it('leaves items of an unknown priority out, and keeps empty priority columns on the board only', () => {
    const items = [meta('c', { priority: 'critical' }), meta('u', { priority: 'urgent' }), item('n')];
    expect(shape(h.buildListGroups(items, items, 'priority')).map((g) => [g[0], g[3]])).toEqual([['urgent', 'u'], ['normal', 'n']]);
    expect(h.buildBoardColumns(items, items, 'priority').map((g) => [g.key, g.items.length])).toEqual([['urgent', 1], ['high', 0], ['normal', 1], ['low', 0]]);
  });

  it('puts the empty key first and the rest in locale order, with the scope and project a new task gets', () => {
    const items = [
      meta('z', { assignee: 'zoë' }, { scope: 'user' }),
      item('none', { scope: 'project', project: 'Atlas' }),
      meta('a', { assignee: 'Ada' }, { scope: 'user' }),
      meta('e', { assignee: 'émile' }),
    ];
    expect(shape(h.buildListGroups(items, items, 'assignee'))).toEqual([
      ['', 'Unassigned', 'var(--fg3)', 'none', 'project', 'Atlas', null],
      ['Ada', 'Ada', 'var(--info)', 'a', 'user', null, null],
      ['émile', 'émile', 'var(--info)', 'e', 'master', null, null],
      ['zoë', 'zoë', 'var(--info)', 'z', 'user', null, null],
    ]);
    expect(shape(h.buildBoardColumns(items, items, 'project')).map((g) => [g[1], g[2], g[4], g[5], g[6]])).toEqual([
      ['No project', 'var(--fg3)', 'user', null, false],
      ['Atlas', 'var(--accent)', 'project', 'Atlas', false],
    ]);
    const scoped = [item('a', { scope: 'projects/q3-launch' }), item('b', { scope: '' })];
    expect(shape(h.buildListGroups(scoped, scoped, 'scope')).map((g) => [g[0], g[1], g[4]])).toEqual([
      ['', 'No scope', 'master-context'],
      ['projects/q3-launch', 'q3 launch', 'projects/q3-launch'],
    ]);
  });

  it('gives an empty board column the dominant scope of the whole plan, with its project', () => {
    const all = [item('a', { scope: 'project', project: 'Atlas' }), item('b', { scope: 'project', project: 'Site' }), item('c', { scope: 'master', meta: { status: 'todo' } })];
    const review = h.buildBoardColumns([all[2]], all, 'status').find((c) => c.key === 'review')!;
    expect([review.scope, review.project]).toEqual(['project', 'Atlas']);
    expect(shape(h.buildListGroups(all, all, 'none'))).toEqual([['all', 'All items', 'var(--fg3)', 'a,b,c', 'project', 'Atlas', null]]);
  });

  it('patches an item into a group', () => {
    expect([h.groupDropPatch('status', 'review'), h.groupDropPatch('priority', 'low'), h.groupDropPatch('assignee', 'Ada')]).toEqual([
      { status: 'review' }, { priority: 'low' }, { assignee: 'Ada' },
    ]);
    const unassign = h.groupDropPatch('assignee', '')!;
    expect('assignee' in unassign && unassign.assignee === undefined).toBe(true);
    expect(['project', 'scope', 'none'].map((g) => h.groupDropPatch(g, 'x'))).toEqual([null, null, null]);
  });

  it.each([
    ['c', 'a', ['c', 'a', 'b']],
    ['a', 'c', ['b', 'a', 'c']],
    ['a', 'b', ['a', 'b', 'c']],
    ['b', 'gone', ['a', 'c', 'b']],
  ])('reorderGroupIds: %s dropped on %s', (dragged, target, expected) => {
    const onReorder = vi.fn();
    expect(h.reorderGroupIds(['a', 'b', 'c'], dragged, target, onReorder)).toEqual(expected);
    expect(onReorder).toHaveBeenCalledWith(expected);
  });

  it('reorders nothing without a drag, onto itself, from another group or without onReorder', () => {
    const onReorder = vi.fn();
    for (const [dragged, target] of [[null, 'a'], ['a', 'a'], ['x', 'a']] as const) expect(h.reorderGroupIds(['a', 'b'], dragged, target, onReorder)).toBeNull();
    expect(h.reorderGroupIds(['a', 'b'], 'a', 'b')).toBeNull();
    expect(onReorder).not.toHaveBeenCalled();
  });
});

describe('addTaskToGroup', () => {
  let net: DeferredFetch;
  beforeEach(() => {
    net = installDeferredFetch();
  });

  it('creates the task in the group, puts it in the group, then opens it', async () => {
    const group = h.buildBoardColumns([], [item('x', { scope: 'project', project: 'Atlas' })], 'status').find((g) => g.key === 'blocked')!;
    const onOpen = vi.fn();
    const flow = h.addTaskToGroup(group, 'status', '  Ship it ', onOpen);
    await net.until(1);
    expect(net.requests[0]).toMatchObject({ method: 'POST', url: '/api/mobile/plan/task', body: { scope: 'project', project: 'Atlas', title: 'Ship it' } });
    net.requests[0].answer(200, item('n1', { title: 'Ship it', scope: 'project', project: 'Atlas' }));
    await net.until(2);
    expect(net.requests[1].body).toEqual({ scope: 'project', project: 'Atlas', id: 'n1', meta: { status: 'blocked' } });
    expect(onOpen).not.toHaveBeenCalled();
    net.requests[1].answer();
    await flow;
    expect(onOpen).toHaveBeenCalledWith(expect.objectContaining({ id: 'n1', meta: { status: 'blocked' } }));
  });

  it('sends nothing for a blank title and opens nothing when the service refuses', async () => {
    const group = h.buildListGroups([item('x')], [item('x')], 'none')[0];
    const onOpen = vi.fn();
    await h.addTaskToGroup(group, 'none', '   ', onOpen);
    await settle();
    expect(net.requests).toHaveLength(0);
    const flow = h.addTaskToGroup(group, 'none', 'New', onOpen);
    await net.until(1);
    net.requests[0].answer(500, 'no');
    await flow;
    expect([onOpen.mock.calls.length, store.planItems.value.length, net.requests.length]).toEqual([0, 0, 1]);
  });
});
