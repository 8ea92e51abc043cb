// The list grid's body: the rows in the view plus an overscan, with spacers
// above and below keeping the scroll height of every visible row. It owns the
// cells' registry: focusing a cell whose row is not drawn first draws that
// row, then focuses it once it is on the page (the browser scrolls it in).
import { memo } from 'preact/compat';
import { useLayoutEffect, useRef, useState } from 'preact/hooks';
import { useViewMoves } from '../foundation/windowed-rows';
import type { VisibleRow } from './list-grid';
import { ListRow, type RowHandlers } from './list-row';
import { drawnRuns, OVERSCAN, ROW_HEIGHT, rowWindow, type RowWindow } from './list-window';
import type { ListColumn } from './typed-list';

export interface BodyApi {
  /** Focuses the cell at a visible position and column, drawing its row first when needed. */
  focusCell(pos: number, col: number): void;
}

export interface ListBodyProps {
  rows: readonly VisibleRow[];
  columns: readonly ListColumn[];
  active: { pos: number; col: number } | null;
  filter: string;
  handlers: RowHandlers;
  api: { current: BodyApi | null };
}

function focusField(el: HTMLElement) {
  if (document.activeElement !== el) el.focus();
  if (el instanceof HTMLInputElement) {
    try {
      el.select();
    } catch {
      // a field without a text selection
    }
  }
}

function Gap({ rows, span }: { rows: number; span: number }) {
  return (
    <tr class="ls3-gap" aria-hidden="true">
      <td colSpan={span} style={{ height: `${rows * ROW_HEIGHT}px` }} />
    </tr>
  );
}

function Body({ rows, columns, active, filter, handlers, api }: ListBodyProps) {
  const count = rows.length;
  const body = useRef<HTMLTableSectionElement>(null);
  const [win, setWin] = useState<RowWindow>(() => ({ start: 0, end: Math.ceil(window.innerHeight / ROW_HEIGHT) + OVERSCAN }));
  const winRef = useRef(win);
  const countRef = useRef(count);
  countRef.current = count;
  const pending = useRef<{ pos: number; col: number } | null>(null);

  const cellAt = (pos: number, col: number) => body.current?.querySelector<HTMLElement>(`[data-pos="${pos}"][data-col="${col}"]`) ?? null;
  const showWindow = (next: RowWindow) => {
    if (next === winRef.current) return;
    winRef.current = next;
    setWin(next);
  };
  // The rows crossing the window's height from the body's top edge; scrollers
  // in between only clip further, which the overscan covers.
  const measure = () => {
    const el = body.current;
    if (!el) return;
    const top = el.getBoundingClientRect().top;
    showWindow(rowWindow(countRef.current, -top, window.innerHeight - top, winRef.current));
  };

  api.current = {
    focusCell(pos, col) {
      const el = cellAt(pos, col);
      if (el) {
        focusField(el);
        return;
      }
      pending.current = { pos, col };
      showWindow(rowWindow(countRef.current, pos * ROW_HEIGHT, (pos + 1) * ROW_HEIGHT, null));
    },
  };

  useLayoutEffect(() => {
    // One try, in the render that drew the row: a target gone meanwhile is not focused later.
    const want = pending.current;
    pending.current = null;
    const el = want && cellAt(want.pos, want.col);
    if (el) focusField(el);
    measure();
  });

  useViewMoves(measure);

  if (count === 0) {
    return (
      <tbody ref={body}>
        <tr class="ls3-nomatch">
          <td class="ls3-rownum">—</td>
          <td colSpan={columns.length}>No rows match “{filter}”.</td>
        </tr>
      </tbody>
    );
  }

  const span = columns.length + 1;
  const out = [];
  let at = 0;
  for (const run of drawnRuns(win, active?.pos ?? null, count)) {
    if (run.start > at) out.push(<Gap key={`gap-${out.length}`} rows={run.start - at} span={span} />);
    for (let pos = run.start; pos < run.end; pos++) {
      const row = rows[pos];
      out.push(
        <ListRow
          key={row.index}
          index={row.index}
          pos={pos}
          cells={row.cells}
          columns={columns}
          activeCol={active?.pos === pos ? active.col : -1}
          handlers={handlers}
        />,
      );
    }
    at = run.end;
  }
  if (count > at) out.push(<Gap key="gap-end" rows={count - at} span={span} />);
  return <tbody ref={body}>{out}</tbody>;
}

export const ListBody = memo(Body);
