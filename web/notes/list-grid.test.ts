import { describe, expect, it } from 'vitest';
import {
  addColumn, addRow, candidatePath, deleteColumn, dialogColumn, formatListSize, moveColumn, nextSort, setCell, visibleRows,
  type GridState,
} from './list-grid';
import { parseTypedList, serializeTypedList, type TypedList } from './typed-list';

const list: TypedList = {
  title: 'T',
  columns: [
    { name: 'Name', type: 'text' },
    { name: 'Qty', type: 'number' },
    { name: 'Due', type: 'date' },
  ],
  rows: [
    ['pear', '10', '2026-03-01'],
    ['Apple', '', '2026-01-01'],
    ['fig', '2', ''],
    ['apricot', 'abc', '2026-02-01'],
  ],
  body: '',
};
const state = (sort: GridState['sort'] = null): GridState => ({ list, widths: [170, 120, 90], sort });

describe('visible rows', () => {
  it.each([
    ['', null, [0, 1, 2, 3]],
    ['AP', null, [1, 3]],
    ['  ap ', { column: 0, dir: 1 } as const, [1, 3]],
    ['zzz', null, []],
    ['', { column: 1, dir: 1 } as const, [1, 3, 2, 0]], // no number first, in stored order
    ['', { column: 1, dir: -1 } as const, [0, 2, 1, 3]],
    ['', { column: 2, dir: 1 } as const, [2, 1, 3, 0]],
  ])('filter %j, sort %j', (filter, sort, indexes) => {
    expect(visibleRows(list, filter, sort).map((r) => r.index)).toEqual(indexes);
  });

  it('cycles the sort: ascending, descending, none; another column starts ascending', () => {
    expect(nextSort(null, 1)).toEqual({ column: 1, dir: 1 });
    expect(nextSort({ column: 1, dir: 1 }, 1)).toEqual({ column: 1, dir: -1 });
    expect(nextSort({ column: 1, dir: -1 }, 1)).toBeNull();
    expect(nextSort({ column: 1, dir: -1 }, 0)).toEqual({ column: 0, dir: 1 });
  });
});

describe('edits', () => {
  it('sets the cell at the stored index and ignores an index without a row', () => {
    expect(setCell(list, 2, 1, '7').rows[2]).toEqual(['fig', '7', '']);
    expect(setCell(list, 9, 1, '7')).toBe(list);
  });

  it.each([
    ['an earlier column keeps the sort on its column', 0, { column: 2, dir: -1 }, { column: 1, dir: -1 }],
    ['the sorted column ends the sort', 2, { column: 2, dir: 1 }, null],
    ['a later column leaves it', 2, { column: 1, dir: 1 }, { column: 1, dir: 1 }],
  ] as const)('deleting %s', (_, index, sort, after) => {
    const next = deleteColumn(state(sort), index);
    expect(next.sort).toEqual(after);
    expect(next.list.columns).toHaveLength(2);
    expect(next.widths).toHaveLength(2);
    expect(next.list.rows.every((r) => r.length === 2)).toBe(true);
  });

  it('never deletes the last column', () => {
    const one: GridState = { list: { ...list, columns: [list.columns[0]], rows: [['a']] }, widths: [170], sort: null };
    expect(deleteColumn(one, 0)).toBe(one);
  });

  it('moves a column with its cells and width and ends the sort', () => {
    const next = moveColumn(state({ column: 0, dir: 1 }), 2, 0);
    expect(next.list.columns.map((c) => c.name)).toEqual(['Due', 'Name', 'Qty']);
    expect(next.list.rows[0]).toEqual(['2026-03-01', 'pear', '10']);
    expect(next.widths).toEqual([90, 170, 120]);
    expect(next.sort).toBeNull();
  });

  it('adds a column with an empty cell in every row and the default width', () => {
    const next = addColumn(state(), { name: 'Note', type: 'text' });
    expect(next.widths.at(-1)).toBe(170);
    expect(next.list.rows.every((r) => r.length === 4 && r[3] === '')).toBe(true);
  });
});

describe('edits of a hand-written list', () => {
  // An unknown key, a row with a cell past the last column and a header naming it.
  const FILE = '---\nlist: Kit\nowner: mira\ncolumns:\n  - {name: Item, type: text}\n  - {name: Qty, type: number}\n---\n| Item | Qty | Spare |\n| --- | --- | --- |\n| Rope | 2 | yes |\n| Tent | 1 |\n';
  const start = (): GridState => ({ list: parseTypedList(FILE, ''), widths: [170, 170], sort: null });
  const head = '---\nlist: Kit\nowner: mira\ncolumns:\n';

  it.each<[string, (s: GridState) => GridState, string]>([
    ['one cell', (s) => ({ ...s, list: setCell(s.list, 0, 1, '3') }),
      head + '  - {name: Item, type: text}\n  - {name: Qty, type: number}\n---\n| Item | Qty | Spare |\n| --- | --- | --- |\n| Rope | 3 | yes |\n| Tent | 1 |\n'],
    ['a new column goes before the cells past the last one', (s) => addColumn(s, { name: 'Note', type: 'text' }),
      head + '  - {name: Item, type: text}\n  - {name: Qty, type: number}\n  - {name: Note, type: text}\n---\n| Item | Qty | Note | Spare |\n| --- | --- | --- | --- |\n| Rope | 2 |  | yes |\n| Tent | 1 |  |\n'],
    ['a moved column', (s) => moveColumn(s, 1, 0),
      head + '  - {name: Qty, type: number}\n  - {name: Item, type: text}\n---\n| Qty | Item | Spare |\n| --- | --- | --- |\n| 2 | Rope | yes |\n| 1 | Tent |\n'],
    ['a deleted column', (s) => deleteColumn(s, 0),
      head + '  - {name: Qty, type: number}\n---\n| Qty | Spare |\n| --- | --- |\n| 2 | yes |\n| 1 |\n'],
    ['a new row and the title', (s) => ({ ...s, list: { ...setCell(addRow(s.list), 2, 0, 'Stove'), title: 'Camp' } }),
      '---\nlist: Camp\nowner: mira\ncolumns:\n  - {name: Item, type: text}\n  - {name: Qty, type: number}\n---\n| Item | Qty | Spare |\n| --- | --- | --- |\n| Rope | 2 | yes |\n| Tent | 1 |\n| Stove |  |\n'],
  ])('%s keeps the key and the cells it did not change', (_, edit, written) => {
    expect(serializeTypedList(edit(start()).list)).toBe(written);
  });
});

describe('the column dialog', () => {
  it.each([
    [' My | {col}, ', 'text', '', { name: 'My col', type: 'text' }],
    ['', 'number', 'a, b', { name: 'Column', type: 'number' }],
    ['S', 'select', ' , ', { name: 'S', type: 'select' }],
    ['S', 'select', 'Open, a|b ,x}y,, Done', { name: 'S', type: 'select', options: ['Open', 'a b', 'x y', 'Done'] }],
  ] as const)('%j as %s with options %j', (name, type, options, column) => {
    expect(dialogColumn(name, type, options)).toEqual(column);
  });

  it('writes options that read back as saved', () => {
    const column = dialogColumn('S', 'select', 'a|b, c}d');
    const back = parseTypedList(serializeTypedList({ title: 'x', columns: [column], rows: [], body: '' }), '');
    expect(back.columns[0].options).toEqual(['a b', 'c d']);
  });
});

it('names sizes and free paths', () => {
  expect([0, 1536, 1024 * 1024].map(formatListSize)).toEqual(['0.0 KB', '1.5 KB', '1024.0 KB']);
  expect([1, 2, 3].map((n) => candidatePath('road-trip', n))).toEqual(['lists/road-trip.md', 'lists/road-trip-2.md', 'lists/road-trip-3.md']);
});
