// The list editor's grid as pure functions: which stored rows show and in what
// order, the sort cycle, and every edit as a new list (with its widths and
// sort kept in step). Rows are always addressed by their stored index, so an
// edit lands on the row the user sees whatever the sort or filter did.
import { compareCells } from './list-cell-values';
import { cleanColumnName, type ColumnType, type ListColumn, type TypedList } from './typed-list';

export const DEFAULT_WIDTH = 170;
export const MIN_WIDTH = 70;

export interface ListSort {
  column: number;
  dir: 1 | -1;
}

export interface VisibleRow {
  index: number;
  cells: readonly string[];
}

export interface GridState {
  list: TypedList;
  widths: number[];
  sort: ListSort | null;
}

export function visibleRows(list: TypedList, filter: string, sort: ListSort | null): VisibleRow[] {
  let rows: VisibleRow[] = list.rows.map((cells, index) => ({ index, cells }));
  const needle = filter.trim().toLowerCase();
  if (needle) rows = rows.filter((r) => r.cells.some((c) => (c ?? '').toLowerCase().includes(needle)));
  if (sort && list.columns[sort.column]) {
    const type = list.columns[sort.column].type;
    const at = sort.column;
    // Array sort is stable, so equal cells keep their stored order.
    rows = [...rows].sort((a, b) => compareCells(a.cells[at] ?? '', b.cells[at] ?? '', type) * sort.dir);
  }
  return rows;
}

/** Another column or none → ascending here; ascending → descending; descending → none. */
export function nextSort(sort: ListSort | null, column: number): ListSort | null {
  if (!sort || sort.column !== column) return { column, dir: 1 };
  return sort.dir === 1 ? { column, dir: -1 } : null;
}

export function setCell(list: TypedList, row: number, column: number, text: string): TypedList {
  if (!list.rows[row] || column < 0 || column >= list.columns.length) return list;
  const rows = list.rows.map((cells, i) => {
    if (i !== row) return cells;
    const next = list.columns.map((_, c) => cells[c] ?? '');
    next[column] = text;
    return next;
  });
  return { ...list, rows };
}

export function addRow(list: TypedList): TypedList {
  return { ...list, rows: [...list.rows, list.columns.map(() => '')] };
}

export function addColumn(state: GridState, column: ListColumn): GridState {
  const { list } = state;
  return {
    list: { ...list, columns: [...list.columns, column], rows: list.rows.map((cells) => [...cells, '']) },
    widths: [...state.widths, DEFAULT_WIDTH],
    sort: state.sort,
  };
}

export function replaceColumn(list: TypedList, index: number, column: ListColumn): TypedList {
  if (!list.columns[index]) return list;
  return { ...list, columns: list.columns.map((c, i) => (i === index ? column : c)) };
}

export function deleteColumn(state: GridState, index: number): GridState {
  const { list, sort } = state;
  if (!list.columns[index] || list.columns.length <= 1) return state;
  const without = <T>(items: readonly T[]) => items.filter((_, i) => i !== index);
  let nextSortState: ListSort | null = sort;
  if (sort) {
    if (sort.column === index) nextSortState = null;
    else if (sort.column > index) nextSortState = { column: sort.column - 1, dir: sort.dir };
  }
  return {
    list: { ...list, columns: without(list.columns), rows: list.rows.map((cells) => without(cells)) },
    widths: without(state.widths),
    sort: nextSortState,
  };
}

export function moveColumn(state: GridState, from: number, to: number): GridState {
  const { list } = state;
  const n = list.columns.length;
  if (from === to || from < 0 || to < 0 || from >= n || to >= n) return state;
  const move = <T>(items: readonly T[]): T[] => {
    const next = [...items];
    const [taken] = next.splice(from, 1);
    next.splice(to, 0, taken);
    return next;
  };
  return {
    list: { ...list, columns: move(list.columns), rows: list.rows.map((cells) => move(list.columns.map((_, c) => cells[c] ?? ''))) },
    widths: move(state.widths),
    sort: null,
  };
}

/**
 * The column the dialog builds. An option cannot hold "|" or "}" in the file,
 * so those become blanks here and the option reads back as saved.
 */
export function dialogColumn(name: string, type: ColumnType, optionsText: string): ListColumn {
  const column: ListColumn = { name: cleanColumnName(name) || 'Column', type };
  if (type === 'select') {
    const options = optionsText
      .split(',')
      .map((o) => o.replace(/[|}]/g, ' ').replace(/\s+/g, ' ').trim())
      .filter(Boolean);
    if (options.length) column.options = options;
  }
  return column;
}

/** Kilobytes with one decimal, 1 KB = 1024 bytes. */
export function formatListSize(bytes: number): string {
  return (bytes / 1024).toFixed(1) + ' KB';
}

/** The next free path among "<slug>", "<slug>-2", "<slug>-3" … */
export function candidatePath(slug: string, attempt: number): string {
  return 'lists/' + (attempt <= 1 ? slug : `${slug}-${attempt}`) + '.md';
}
