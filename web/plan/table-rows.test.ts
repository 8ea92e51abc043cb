// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import type { PlanItem } from './plan-item';
import {
  assigneeInputPatch,
  durationInputPatch,
  editorPlacement,
  groupTableRows,
  itemDepth,
  linesInWindow,
  sectionAggregate,
  tableFooter,
  layoutTable,
  tagsInputPatch,
} from './table-rows';

const item = (id: string, meta: PlanItem['meta'] = {}, extra: Partial<PlanItem> = {}): PlanItem => ({
  id, type: 'task', title: id, checked: false, line: 1, source: `n/${id}.md`, section: '', scope: 'master', meta, ...extra,
});
const shape = (items: PlanItem[], groupBy: string) =>
  groupTableRows(items, groupBy).map((s) => [s.key, s.label, s.color, s.items.map((i) => i.id), s.heading]);

describe('sections', () => {
  it('follows the order in which keys first occur, not the priority table', () => {
    // As sorted by due date: low first, then urgent, then low again.
    const items = [item('a', { priority: 'low', due: '2026-01-01' }), item('b', { priority: 'urgent', due: '2026-01-02' }), item('c', { priority: 'low' }), item('d', { priority: 'bogus' }), item('e')];
    expect(shape(items, 'priority')).toEqual([
      ['low', 'Low', 'var(--fg3)', ['a', 'c'], true],
      ['urgent', 'Urgent', 'var(--danger)', ['b'], true],
      ['bogus', 'bogus', 'var(--fg3)', ['d'], true],
      ['normal', 'Normal', 'var(--info)', ['e'], true],
    ]);
  });

  it('keys projects by project, then scope, then "—"; other groupings likewise', () => {
    const items = [
      item('a', {}, { scope: 'project', project: 'Atlas' }),
      item('b', {}, { scope: 'user' }),
      item('c', {}, { scope: '' }),
      item('d', {}, { scope: 'user', project: '' }),
    ];
    expect(shape(items, 'project')).toEqual([
      ['Atlas', 'Atlas', 'var(--accent)', ['a'], true],
      ['user', 'user', 'var(--accent)', ['b', 'd'], true],
      ['—', '—', 'var(--accent)', ['c'], true],
    ]);
    expect(shape(items, 'scope').map((s) => s[0])).toEqual(['project', 'user', '—']);
    expect(shape([item('a', { assignee: 'Ada' }), item('b')], 'assignee').map((s) => s[0])).toEqual(['Ada', '—']);
    expect(shape([item('a', { status: 'paused' }), item('b', {}, { checked: true })], 'status')).toEqual([
      ['paused', 'paused', 'var(--fg3)', ['a'], true],
      ['done', 'Done', 'var(--ok)', ['b'], true],
    ]);
  });

  it('gives "none" one section without a heading, and collapsing hides only the rows', () => {
    const items = [item('a', { status: 'todo' }), item('b', { status: 'done' }), item('c', { status: 'todo' })];
    expect(shape(items, 'none')).toEqual([['__all', '', 'var(--accent)', ['a', 'b', 'c'], false]]);
    const lines = (groupBy: string, collapsed: string[]) => {
      const layout = layoutTable(groupTableRows(items, groupBy), new Set(collapsed));
      const shown = Array.from({ length: layout.count }, (_, i) => layout.lineAt(i)).map((l) => (l.kind === 'head' ? `#${l.section.key}` : l.item.id));
      return [shown, ['a', 'b', 'c'].map((id) => layout.rowOf(id))];
    };
    expect(lines('status', [])).toEqual([['#todo', 'a', 'c', '#done', 'b'], [1, 4, 2]]);
    expect(lines('status', ['todo'])).toEqual([['#todo', '#done', 'b'], [-1, 2, -1]]);
    expect(lines('none', ['__all'])).toEqual([['a', 'b', 'c'], [0, 1, 2]]);
    const many = Array.from({ length: 9 }, (_, i) => item(`i${i}`, { assignee: `p${i % 3}` }));
    const layout = layoutTable(groupTableRows(many, 'assignee'), new Set(['p1']));
    expect(Array.from({ length: layout.count }, (_, i) => layout.lineAt(i)).map((l) => (l.kind === 'head' ? `#${l.section.key}` : l.item.id))).toEqual([
      '#p0', 'i0', 'i3', 'i6', '#p1', '#p2', 'i2', 'i5', 'i8',
    ]);
  });
});

describe('depth', () => {
  const plan = [
    item('child', { parent: 'gone' }),
    item('grand', { parent: 'mid' }),
    item('mid', { parent: 'top' }),
    item('top'),
    item('x', { parent: 'y' }),
    item('y', { parent: 'x' }),
    item('self', { parent: 'self' }),
    item('tail', { parent: 'x' }),
  ];
  const byId = new Map(plan.map((i) => [i.id, i]));
  it.each([
    ['top', 0],
    ['child', 1],
    ['mid', 1],
    ['grand', 2],
    ['x', 1],
    ['self', 0],
    ['tail', 2],
  ])('%s is %i deep', (id, depth) => {
    expect(itemDepth(byId.get(id)!, byId)).toBe(depth);
  });
});

describe('editor commits', () => {
  // The key must be there with no value: that is what removes the field from the stored record.
  const removes = (patch: object, field: string) => field in patch && (patch as Record<string, unknown>)[field] === undefined;

  it.each([
    ['2.6', 3],
    ['3', 3],
    [' 4 ', 4],
    ['0.5', 1],
  ])('duration %j stores %i', (text, n) => {
    expect(durationInputPatch(text)).toEqual({ duration: n });
  });

  it.each(['0', '-1', '', 'abc', '0.4', 'Infinity'])('duration %j removes it', (text) => {
    expect(removes(durationInputPatch(text), 'duration')).toBe(true);
  });

  it('splits tags at commas, trims and drops empty pieces; none left removes them', () => {
    expect(tagsInputPatch('a , , b')).toEqual({ tags: ['a', 'b'] });
    expect(tagsInputPatch(' ui,backend ')).toEqual({ tags: ['ui', 'backend'] });
    expect(removes(tagsInputPatch(',,,'), 'tags')).toBe(true);
    expect(removes(tagsInputPatch(''), 'tags')).toBe(true);
  });

  it('trims the assignee; blanks remove it', () => {
    expect(assigneeInputPatch('  Ada Roux ')).toEqual({ assignee: 'Ada Roux' });
    expect(removes(assigneeInputPatch('   '), 'assignee')).toBe(true);
  });
});

describe('editor placement', () => {
  const win = { width: 1000, height: 700 };
  it.each([
    ['under its anchor', { left: 300, top: 100, bottom: 138 }, { left: 300, top: 142 }],
    ['at the right edge', { left: 990, top: 100, bottom: 138 }, { left: 760, top: 142 }],
    ['at the bottom edge', { left: 300, top: 670, bottom: 698 }, { left: 300, top: 660 }],
    ['off the left edge', { left: -50, top: 10, bottom: 30 }, { left: 8, top: 34 }],
  ])('%s', (_, anchor, at) => {
    expect(editorPlacement(anchor, win)).toEqual(at);
  });

  it('keeps 8 px on the left even in a window narrower than the editor', () => {
    expect(editorPlacement({ left: 100, top: 0, bottom: 20 }, { width: 200, height: 30 })).toEqual({ left: 8, top: -10 });
  });
});

describe('heading and footer figures', () => {
  const five = [
    item('a', { duration: 5 }, { checked: true }),
    item('b', { status: 'done', duration: 4 }),
    item('c', { status: 'done', duration: 3 }),
    item('d', { duration: 'x' as unknown as number }),
    item('e'),
  ];

  it('counts done items (ticked or done), their share and the summed duration', () => {
    expect(sectionAggregate(five)).toBe('3/5 done · 60% · 12d');
    expect(sectionAggregate([item('a', { duration: 0.1 }), item('b', { duration: 0.2 })])).toBe('0/2 done · 0% · 0.3d');
  });

  it('counts every visible item and averages the unclamped progress', () => {
    expect(tableFooter([item('a')])).toEqual({ count: '1 items', days: '0d', progress: '0%' });
    // 150 and -20 as stored, a ticked task as 100, a "done" status unticked as 0.
    const items = [item('a', { progress: 150 }), item('b', { progress: -20 }), item('c', {}, { checked: true }), item('d', { status: 'done', duration: 2 })];
    expect(tableFooter(items)).toEqual({ count: '4 items', days: '2d', progress: '58%' });
    expect(tableFooter(five)).toEqual({ count: '5 items', days: '12d', progress: '20%' });
  });
});

describe('the drawn window', () => {
  it.each([
    ['the top', 100, 0, 380, 0, [0, 10]],
    ['a scrolled window with overscan', 100, 760, 380, 76, [18, 32]],
    ['the end', 30, 5000, 380, 0, [30, 30]],
    ['above the top', 100, -200, 380, 0, [0, 5]],
  ])('%s', (_, count, top, height, overscan, range) => {
    expect(linesInWindow(count as number, top as number, height as number, overscan as number)).toEqual(range);
  });
});
