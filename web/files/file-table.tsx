// The table of the Files surface. Rows have one fixed height, so a long list
// draws only the rows in view (with some to spare) between two spacers, and a
// selection change redraws only the rows whose mark changed.
//
// Rows are keyed by their place in the list, not by path. A keystroke of a
// vault search brings a new list: where a place keeps its row nothing is
// done, and where it gets another row the row element stays and only the
// cells whose text differs are written. Writing text into a row that is laid
// out costs a fraction of building, styling and laying out a new one (and
// keyed by path, a list that changed ahead of a row would rebuild or move
// every row after it). Scrolling keeps the places of the rows that stay in
// view, so it builds only the rows that come in.
//
// For the same reason a table that has nothing to show (an empty folder, a
// search without hits) keeps the rows it drew last, hidden and without their
// paths, so the next list that has rows writes into them.

import { memo } from 'preact/compat';
import { useLayoutEffect, useRef, useState } from 'preact/hooks';
import type { RefObject } from 'preact';
import { isCreated } from '../foundation/created-files';
import { Icon, type IconName } from '../foundation/icons';
import { formatSize, rowIcon, typeLabel, type FileRow, type SortColumn, type SortOrder } from './files-model';

export const ROW_HEIGHT = 34;
/**
 * Lists shorter than this are drawn whole (a window with its spare rows is
 * about as long). Any longer one is windowed: each keystroke of a vault search
 * can bring up to 300 new rows, and every row drawn is written, laid out and
 * painted again.
 */
export const WINDOW_FROM = 40;
/** Rows drawn beyond each edge of the view, for the same reason kept few. */
const OVERSCAN = 3;

const COLUMNS: ReadonlyArray<[SortColumn, string]> = [
  ['name', 'Name'],
  ['type', 'Type'],
  ['modified', 'Modified'],
  ['size', 'Size'],
];

/** The rows to draw for a scroll position: [first, end). */
export function rowWindow(count: number, scrollTop: number, viewHeight: number, headHeight: number): [number, number] {
  if (count < WINDOW_FROM) return [0, count];
  const view = viewHeight > 0 ? viewHeight : ROW_HEIGHT * 30;
  const top = Math.max(0, scrollTop - headHeight);
  const first = Math.max(0, Math.floor(top / ROW_HEIGHT) - OVERSCAN);
  const end = Math.min(count, Math.ceil((top + view) / ROW_HEIGHT) + OVERSCAN);
  return [first, end];
}

/** Scrolls the container the least that shows row `index` whole below the sticky head. */
export function revealRow(container: HTMLElement, index: number): void {
  const head = container.querySelector('thead') as HTMLElement | null;
  const headHeight = head ? head.offsetHeight : 0;
  const top = headHeight + index * ROW_HEIGHT;
  const bottom = top + ROW_HEIGHT;
  if (top - headHeight < container.scrollTop) container.scrollTop = top - headHeight;
  else if (bottom > container.scrollTop + container.clientHeight) container.scrollTop = bottom - container.clientHeight;
}

interface View {
  top: number;
  height: number;
  head: number;
}

interface RowProps {
  row: FileRow;
  selected: boolean;
  created: boolean;
  fullPath: boolean;
  /** False for a row kept hidden while the table shows nothing: it names no path. */
  shown: boolean;
}

/** A row's icon, drawn again only when the row's kind changes (most rows written with another file keep theirs). */
const RowIcon = memo(function RowIcon({ name, dir }: { name: IconName; dir: boolean }) {
  return <Icon name={name} size={16} glow={false} class={dir ? 'fl3-ico-dir' : 'fl3-ico'} />;
});

const Row = memo(function Row({ row, selected, created, fullPath, shown }: RowProps) {
  const size = formatSize(row);
  return (
    <tr
      role="row"
      class={`fl3-row${selected ? ' is-sel' : ''}${created ? ' is-new' : ''}`}
      data-fpath={shown ? row.path : undefined}
      aria-selected={shown ? selected : undefined}
    >
      <td role="gridcell" class="fl3-name">
        <span class="fl3-namecell">
          <RowIcon name={rowIcon(row)} dir={row.is_dir} />
          <span class="fl3-nametext">{fullPath ? row.path : row.name}</span>
          {created && <span class="fl3-createdtag">new</span>}
        </span>
      </td>
      <td role="gridcell" class="fl3-type">{typeLabel(row)}</td>
      <td role="gridcell" class="fl3-mod">—</td>
      <td role="gridcell" class="fl3-size">{size}</td>
    </tr>
  );
});

export interface FileTableProps {
  /** None: the table is hidden (its last rows kept for the next list) and the list shows its state instead. */
  rows: readonly FileRow[];
  selected: ReadonlySet<string>;
  sort: SortOrder;
  /** Search results name their full path. */
  fullPath: boolean;
  containerRef: RefObject<HTMLDivElement>;
  onSort: (col: SortColumn) => void;
  onRowClick: (path: string, mods: { shift: boolean; toggle: boolean }) => void;
  onRowOpen: (row: FileRow) => void;
  onRowMenu: (path: string, x: number, y: number) => void;
}

export function FileTable({ rows, selected, sort, fullPath, containerRef, onSort, onRowClick, onRowOpen, onRowMenu }: FileTableProps) {
  const windowed = rows.length >= WINDOW_FROM;
  const idle = rows.length === 0;
  /** The window drawn last while there were rows: kept, hidden, while there are none. */
  const kept = useRef<{ first: number; rows: readonly FileRow[]; fullPath: boolean } | null>(null);
  // The list's scroll position and size, followed for as long as the table is
  // mounted (hidden, short or long), so a list that comes back or grows long
  // on a keystroke finds its window here and forces no layout of its own.
  const view = useRef<View | null>(null);
  if (!view.current) {
    // A table mounted into a list already on screen takes its size at once, so it does not draw a guess first.
    const el = containerRef.current;
    view.current = { top: el?.scrollTop ?? 0, height: el?.clientHeight ?? 0, head: ROW_HEIGHT };
  }
  const windowedNow = useRef(windowed);
  windowedNow.current = windowed;
  const [, redraw] = useState(0);

  // Measured before the table is painted, so a corrected window costs no second frame.
  useLayoutEffect(() => {
    const el = containerRef.current;
    if (!el) return;
    const measure = () => {
      const head = el.querySelector('thead') as HTMLElement | null;
      const next = { top: el.scrollTop, height: el.clientHeight, head: head ? head.offsetHeight : ROW_HEIGHT };
      const v = view.current!;
      if (v.top === next.top && v.height === next.height && v.head === next.head) return;
      view.current = next;
      // A short list draws every row wherever it is scrolled to.
      if (windowedNow.current) redraw((n) => n + 1);
    };
    measure();
    el.addEventListener('scroll', measure, { passive: true });
    const ro = typeof ResizeObserver === 'function' ? new ResizeObserver(measure) : null;
    ro?.observe(el);
    return () => {
      el.removeEventListener('scroll', measure);
      ro?.disconnect();
    };
  }, []);

  const at = view.current;
  const [first, end] = rowWindow(rows.length, at.top, at.height, at.head);
  if (!idle) kept.current = { first, rows: rows.slice(first, end), fullPath };
  const drawn = kept.current;
  if (!drawn) return null;
  const rowAt = (e: Event): FileRow | null => {
    const tr = (e.target as Element | null)?.closest?.('tr[data-fpath]');
    const path = tr?.getAttribute('data-fpath');
    return path == null ? null : rows.find((r) => r.path === path) ?? null;
  };

  return (
    <div class={`fl3-tablebox${idle ? ' is-idle' : ''}`} aria-hidden={idle ? 'true' : undefined}>
      <table class="fl3-table" role="grid" aria-rowcount={rows.length}>
        <thead role="rowgroup">
          <tr role="row">
            {COLUMNS.map(([col, label]) => {
              const on = sort.col === col;
              return (
                <th key={col} role="columnheader" class={`fl3-th fl3-th-${col}${on ? ' is-on' : ''}`} aria-sort={on ? (sort.dir === 1 ? 'ascending' : 'descending') : 'none'}>
                  <button type="button" class="fl3-sortbtn" tabIndex={idle ? -1 : undefined} onClick={() => onSort(col)}>
                    {label}
                    {on && <Icon name={sort.dir === 1 ? 'chevron-down' : 'chevron'} size={12} glow={false} class={sort.dir === 1 ? 'fl3-sort-asc' : 'fl3-sort-desc'} />}
                  </button>
                </th>
              );
            })}
          </tr>
        </thead>
        <tbody
          role="rowgroup"
          onMouseDown={(e) => {
            if (e.shiftKey) e.preventDefault(); // no text selection on a range click
          }}
          onClick={(e) => {
            const row = rowAt(e);
            if (row) onRowClick(row.path, { shift: e.shiftKey, toggle: e.ctrlKey || e.metaKey });
          }}
          onDblClick={(e) => {
            const row = rowAt(e);
            if (row) onRowOpen(row);
          }}
          onContextMenu={(e) => {
            const row = rowAt(e);
            if (!row) return;
            e.preventDefault();
            e.stopPropagation();
            onRowMenu(row.path, e.clientX, e.clientY);
          }}
        >
          {!idle && first > 0 && (
            <tr class="fl3-spacer" aria-hidden="true" style={{ height: `${first * ROW_HEIGHT}px` }}>
              <td colSpan={4} />
            </tr>
          )}
          {drawn.rows.map((row, i) => (
            <Row
              key={drawn.first + i}
              row={row}
              selected={!idle && selected.has(row.path)}
              created={!row.is_dir && isCreated(row.path)}
              fullPath={drawn.fullPath}
              shown={!idle}
            />
          ))}
          {!idle && end < rows.length && (
            <tr class="fl3-spacer" aria-hidden="true" style={{ height: `${(rows.length - end) * ROW_HEIGHT}px` }}>
              <td colSpan={4} />
            </tr>
          )}
        </tbody>
      </table>
    </div>
  );
}
