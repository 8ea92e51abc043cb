import { describe, expect, it } from 'vitest';
import type { PlanItem } from './plan-item';
import { schedulePlan } from './scheduler';
import {
  filterPlan,
  focusFromScope,
  focusLabel,
  narrowTags,
  newItemTarget,
  noFilters,
  optionLabel,
  parseDraftChecklist,
  placeOf,
  planSortOrders,
  planTagList,
  projectScopeFor,
  pruneChosenTags,
  scheduleWrites,
  sortPlan,
  type PlanFilters,
} from './surface-logic';

function item(id: string, extra: Partial<PlanItem> = {}): PlanItem {
  return { id, type: 'task', title: id, checked: false, line: 0, source: '', section: '', scope: 'master', meta: {}, ...extra };
}
const ids = (items: readonly PlanItem[]) => items.map((i) => i.id);

describe('where an item belongs', () => {
  it.each([
    [{ scope: 'project', project: 'Atlas' }, '', 'project'],
    [{ scope: 'user' }, '', 'you'],
    [{ scope: 'users/mira' }, '', 'you'],
    [{ scope: 'Personal' }, '', 'you'],
    [{ scope: 'me' }, '', 'you'],
    [{ scope: 'USR_MIRA' }, 'usr_mira', 'you'],
    [{ scope: 'usr_mira' }, '', 'master'],
    [{ scope: 'master' }, 'usr_mira', 'master'],
    [{ scope: '' }, '', 'master'],
  ] as const)('%j with the person scope %j is %s', (fields, person, place) => {
    expect(placeOf(item('x', fields), person)).toBe(place);
  });
});

describe('the focus', () => {
  const names = ['Atlas launch', 'Field research'];
  it.each([
    // project scope, its label, person on, current focus -> focus, its label
    ['prj_atlas', 'Atlas launch', false, 'all', 'Atlas launch', 'Atlas launch'],
    ['Field research', 'Field research', true, 'you', 'Field research', 'Field research'],
    ['prj_gone', 'prj_gone', false, 'all', 'prj_gone', 'prj_gone'],
    ['', 'All work', true, 'master', 'you', 'Just you'],
    ['', 'All work', false, 'master', 'master', 'Master context'],
    ['', 'All work', false, 'you', 'all', 'All work'],
    ['', 'All work', false, 'Atlas launch', 'all', 'All work'],
  ] as const)('scope %j (%j, person %s) from %j gives %j', (projectScope, scopeLabel, personScoped, current, focus, label) => {
    const got = focusFromScope({ projectScope, scopeLabel, personScoped }, names, current);
    expect([got, focusLabel(got, scopeLabel)]).toEqual([focus, label]);
  });

  it('sends new items to the focused place', () => {
    expect(['all', 'master', 'you', 'Atlas launch'].map(newItemTarget)).toEqual([
      { scope: 'master' }, { scope: 'master' }, { scope: 'user' }, { scope: 'project', project: 'Atlas launch' },
    ]);
  });

  it('sets the project scope to the key of the project of that name or id, else the name', () => {
    const projects = [{ id: 'prj_atlas', name: 'Atlas launch' }, { name: 'No id' }, { id: 'prj_x', name: 'prj_atlas' }];
    const key = (p: { id?: unknown; name?: unknown }) => String(p.id ?? p.name);
    expect(['Atlas launch', 'No id', 'prj_x', 'Elsewhere'].map((n) => projectScopeFor(n, projects, key))).toEqual(['prj_atlas', 'No id', 'prj_x', 'Elsewhere']);
  });
});

describe('filtering', () => {
  const plan = [
    item('a', { title: 'Write the onboarding checklist', scope: 'project', project: 'Atlas', meta: { status: 'todo', priority: 'high', tags: ['ops'] } }),
    item('b', { title: 'Draft', type: 'feature', scope: 'user', meta: { tags: ['ux', 'ops'] } }),
    item('c', { title: 'Call Ada', type: 'risk', scope: 'master', checked: true, meta: { priority: 'low' } }),
    item('d', { title: 'Two  blanks', scope: 'usr_mira', meta: { status: 'blocked', tags: ['ux'] } }),
  ];
  const f = (over: Partial<PlanFilters>): PlanFilters => ({ ...noFilters, ...over });
  it.each([
    ['nothing', f({}), 'all', ['a', 'b', 'c', 'd']],
    ['capitals', f({ search: 'WRITE' }), 'all', ['a']],
    ['one blank', f({ search: ' ' }), 'all', ['a', 'c', 'd']],
    ['a search is not trimmed', f({ search: 'ada ' }), 'all', []],
    ['types', f({ types: new Set(['feature', 'risk']) }), 'all', ['b', 'c']],
    ['status, a ticked item done', f({ statuses: new Set(['done', 'blocked']) }), 'all', ['c', 'd']],
    ['priority, none counting normal', f({ priorities: new Set(['normal']) }), 'all', ['b', 'd']],
    ['any chosen tag', f({ tags: new Set(['ux']) }), 'all', ['b', 'd']],
    ['every filter at once', f({ tags: new Set(['ops']), types: new Set(['task']) }), 'all', ['a']],
    ['a project', f({}), 'Atlas', ['a']],
    ['the person', f({}), 'you', ['b', 'd']],
    ['the master context', f({}), 'master', ['c']],
    ['focus and search', f({ search: 'a' }), 'master', ['c']],
  ] as const)('%s', (_, filters, focus, expected) => {
    expect(ids(filterPlan(plan, filters, focus, 'usr_mira'))).toEqual(expected);
  });
});

describe('sorting', () => {
  // Mon 2026-03-02; start + duration 3 ends Wed 03-04.
  const plan = [
    item('none1', { title: 'b', meta: { priority: 'odd', order: 2 } }),
    item('late', { title: 'z', meta: { due: '2026-03-10', priority: 'low', status: 'done' } }),
    item('span', { title: 'A', meta: { start: '2026-03-02', duration: 3, priority: 'urgent', status: 'todo', order: 2 } }),
    item('none2', { title: 'a', meta: { start: '2026-03-01', status: 'mystery', order: 0 } }),
    item('early', { title: 'é', meta: { due: '2026-03-03', status: 'backlog' } }),
    item('same', { title: 'c', meta: { due: '2026-03-04', priority: 'urgent', order: 2 } }),
  ];
  it.each([
    ['due', ['early', 'span', 'same', 'late', 'none1', 'none2']],
    ['manual', ['none2', 'span', 'none1', 'same', 'early', 'late']],
    ['priority', ['span', 'same', 'none2', 'early', 'late', 'none1']],
    ['status', ['none1', 'early', 'same', 'span', 'late', 'none2']],
    ['title', ['none2', 'span', 'none1', 'same', 'early', 'late']],
    ['unknown', ['none1', 'late', 'span', 'none2', 'early', 'same']],
  ])('%s', (sort, expected) => {
    expect(ids(sortPlan(plan, sort))).toEqual(expected);
  });

  it('reads each key once per item, never in the comparisons', () => {
    let reads = 0;
    const many = Array.from({ length: 200 }, (_, i) => {
      const meta = { due: `2026-0${1 + (i % 9)}-1${i % 10}` };
      return Object.defineProperty(item(`i${i}`), 'meta', { get: () => (reads++, meta) });
    });
    sortPlan(many, 'due');
    // dueOf reads `meta` once per item.
    expect(reads).toBe(200);
  });

  it('labels a sort key outside the table with the first entry', () => {
    expect([optionLabel(planSortOrders, 'due'), optionLabel(planSortOrders, 'nope')]).toEqual(['Due date', 'Manual order']);
  });
});

describe('tags', () => {
  it('lists tags by count, then name, counting an item once, and narrows and prunes', () => {
    const plan = [
      item('a', { meta: { tags: ['ux', 'ux', 'Ops'] } }),
      item('b', { meta: { tags: ['ops'] } }),
      item('c', { meta: { tags: ['ops', 'beta'] } }),
    ];
    const list = planTagList(plan);
    expect(list).toEqual([{ tag: 'ops', count: 2 }, { tag: 'beta', count: 1 }, { tag: 'Ops', count: 1 }, { tag: 'ux', count: 1 }]);
    expect(narrowTags(list, '  OP ').map((t) => t.tag)).toEqual(['ops', 'Ops']);
    const chosen = new Set(['ux', 'ops']);
    expect(pruneChosenTags(chosen, list)).toBe(chosen);
    expect([...pruneChosenTags(chosen, planTagList(plan.slice(1)))]).toEqual(['ops']);
  });
});

describe('Auto-schedule writes', () => {
  it('writes dated, dependent and parent items whose span differs, in schedule order', () => {
    const plan = [
      // Saturday 2026-03-07: due moves to Monday.
      item('sat', { meta: { due: '2026-03-07' } }),
      item('set', { meta: { start: '2026-03-02', due: '2026-03-03', duration: 2 } }),
      item('dep', { meta: { deps: ['set'], duration: 2 } }),
      item('kid', { meta: { start: '2026-03-02', duration: 1, parent: 'par' } }),
      item('par', {}),
      item('loose', { meta: { duration: 3 } }),
    ];
    const writes = scheduleWrites(plan, schedulePlan(plan));
    expect(writes.map((w) => [w.id, w.patch])).toEqual([
      ['sat', { start: '2026-03-09', due: '2026-03-09', duration: 1 }],
      ['kid', { start: '2026-03-02', due: '2026-03-02', duration: 1 }],
      ['dep', { start: '2026-03-04', due: '2026-03-05', duration: 2 }],
      ['par', { start: '2026-03-02', due: '2026-03-02', duration: 1 }],
    ]);
    expect(writes[0].item).toBe(plan[0]);
  });
});

it('keeps 20 titles of a drafted plan, past a heading and a line over 200 characters', () => {
  const lines = Array.from({ length: 25 }, (_, i) => `- [ ] Task ${i + 1}`);
  lines[1] = '## Week one';
  lines[3] = '- ' + 'x'.repeat(201);
  const titles = parseDraftChecklist(lines.join('\n'));
  expect(titles).toHaveLength(20);
  expect(titles[0]).toBe('Task 1');
  expect(titles.slice(1, 3)).toEqual(['Task 3', 'Task 5']);
  expect(titles.at(-1)).toBe('Task 22');
});
