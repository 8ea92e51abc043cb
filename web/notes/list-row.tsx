// One body row of the list grid. Its props are the row's own cells, the
// column list and one handler object made once per editor, so a commit
// renders the row it changed and no other: a list of thousands stays quick.
import { memo } from 'preact/compat';
import { ListCell } from './list-cells';
import type { ListColumn } from './typed-list';

/** What a row asks of the grid; the editor keeps one object and points it at its latest state. */
export interface RowHandlers {
  commit(index: number, col: number, text: string): void;
  move(pos: number, col: number, rowStep: number, colStep: number): void;
  activate(pos: number, col: number): void;
}

export interface ListRowProps {
  /** Stored index (for edits) and visible position (for moves and the number shown). */
  index: number;
  pos: number;
  cells: readonly string[];
  columns: readonly ListColumn[];
  /** The active cell's column when it is in this row, else -1. */
  activeCol: number;
  handlers: RowHandlers;
}

function Row({ index, pos, cells, columns, activeCol, handlers }: ListRowProps) {
  return (
    <tr class="ls3-row" data-row={index}>
      <td class="ls3-rownum">{pos + 1}</td>
      {columns.map((column, col) => {
        const cls = ['ls3-cell', `ls3-cell--${column.type}`];
        if (activeCol === col) cls.push('is-active');
        if (column.type === 'number' || column.type === 'money') cls.push('is-num');
        if (column.type === 'checkbox') cls.push('ls3-cell--check');
        return (
          <td key={col} class={cls.join(' ')}>
            <ListCell
              column={column}
              value={cells[col] ?? ''}
              pos={pos}
              col={col}
              onCommit={(text) => handlers.commit(index, col, text)}
              onMove={(dr, dc) => handlers.move(pos, col, dr, dc)}
              onActive={() => handlers.activate(pos, col)}
              live={activeCol === col}
            />
          </td>
        );
      })}
    </tr>
  );
}

export const ListRow = memo(Row);
