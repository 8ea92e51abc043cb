import { describe, expect, it } from 'vitest';
import { LIST_ADD_H, LIST_GAP, LIST_HEAD_H, LIST_ROW_DESC_H, LIST_ROW_H, layoutList, linesIn } from './list-layout';
import type { PlanItem } from './plan-item';
import type { PlanGroup } from './view-helpers';

const item = (id: string, description?: string): PlanItem => ({ id, type: 'task', title: id, checked: false, line: 1, source: '', section: '', scope: 'user', meta: description === undefined ? {} : { description } });
const group = (key: string, items: PlanItem[]): PlanGroup => ({ key, label: key, color: '', items, scope: 'user' });

describe('layoutList', () => {
  const groups = [group('a', [item('1'), item('2', 'words'), item('3', '   ')]), group('b', [item('4')]), group('c', [item('5')])];

  it('stacks heads, rows (taller with a description) and add rows, leaving collapsed sections their head', () => {
    const { sections, lines, height } = layoutList(groups, (key) => key === 'b');
    expect(lines.map((l) => [l.kind, l.item?.id ?? null, l.top])).toEqual([
      ['head', null, 0],
      ['row', '1', LIST_HEAD_H],
      ['row', '2', LIST_HEAD_H + LIST_ROW_H],
      ['row', '3', LIST_HEAD_H + LIST_ROW_H + LIST_ROW_DESC_H],
      ['add', null, LIST_HEAD_H + 2 * LIST_ROW_H + LIST_ROW_DESC_H],
      ['head', null, sections[1].top],
      ['head', null, sections[2].top],
      ['row', '5', sections[2].top + LIST_HEAD_H],
      ['add', null, sections[2].top + LIST_HEAD_H + LIST_ROW_H],
    ]);
    expect(sections.map((s) => [s.height, s.from, s.to])).toEqual([
      [LIST_HEAD_H + 2 * LIST_ROW_H + LIST_ROW_DESC_H + LIST_ADD_H, 0, 5],
      [LIST_HEAD_H, 5, 6],
      [LIST_HEAD_H + LIST_ROW_H + LIST_ADD_H, 6, 9],
    ]);
    expect(sections[1].top).toBe(sections[0].height + LIST_GAP);
    expect(height).toBe(sections[2].top + sections[2].height);
  });

  it('finds the lines that reach into a window', () => {
    const { lines } = layoutList(groups, () => false);
    const ids = ([a, b]: [number, number]) => lines.slice(a, b).map((l) => `${l.kind}${l.item?.id ?? ''}`);
    expect(ids(linesIn(lines, 0, 1))).toEqual(['head']);
    expect(ids(linesIn(lines, LIST_HEAD_H, LIST_HEAD_H + LIST_ROW_H + 1))).toEqual(['row1', 'row2']);
    expect(ids(linesIn(lines, -500, 10_000))).toHaveLength(lines.length);
    expect(ids(linesIn(lines, 10_000, 20_000))).toEqual([]);
  });
});
