// The table of the Files surface. Rows have one fixed height, so a long list
// draws only the rows in view (with some to spare) between two spacers, and a
// selection change redraws only the rows whose mark changed.

import { memo } from 'preact/compat';
import { useLayoutEffect, useState } from 'preact/hooks';
import type { RefObject } from 'preact';
import { isCreated } from '../foundation/created-files';
import { Icon } from '../foundation/icons';
import { formatSize, rowIcon, typeLabel, type FileRow, type SortColumn, type SortOrder } from './files-model';

export const ROW_HEIGHT = 34;
/** Lists shorter than this are drawn whole (a window with its spare rows is about as long). */
export const WINDOW_FROM = 100;
/**
 * Rows drawn beyond each edge of the view. Each keystroke of a vault search
 * can bring a whole new set of rows, and every one of them is built, laid out
 * and painted, so the spare rows are kept few.
 */
const OVERSCAN = 6;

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

interface RowProps {
  row: FileRow;
  selected: boolean;
  created: boolean;
  fullPath: boolean;
}

const Row = memo(function Row({ row, selected, created, fullPath }: RowProps) {
  const size = formatSize(row);
  return (
    <tr
      class={`fl3-row${selected ? ' is-sel' : ''}${created ? ' is-new' : ''}`}
      data-fpath={row.path}
      aria-selected={selected}
    >
      <td class="fl3-name">
        <span class="fl3-namecell">
          <Icon name={rowIcon(row)} size={16} glow={false} class={row.is_dir ? 'fl3-ico-dir' : 'fl3-ico'} />
          <span class="fl3-nametext">{fullPath ? row.path : row.name}</span>
          {created && <span class="fl3-createdtag">new</span>}
        </span>
      </td>
      <td class="fl3-type">{typeLabel(row)}</td>
      <td class="fl3-mod">—</td>
      <td class="fl3-size">{size}</td>
    </tr>
  );
});

export interface FileTableProps {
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
  // A table shown again in a list already on screen (a search after an empty
  // result) takes the list's size at once, so it does not draw a guess first.
  const [view, setView] = useState(() => {
    const el = containerRef.current;
    return { top: el?.scrollTop ?? 0, height: el?.clientHeight ?? 0, head: ROW_HEIGHT };
  });
  const windowed = rows.length >= WINDOW_FROM;

  // Measured before the table is painted, so a corrected window costs no second frame.
  useLayoutEffect(() => {
    const el = containerRef.current;
    if (!el || !windowed) return;
    const measure = () => {
      const head = el.querySelector('thead') as HTMLElement | null;
      const next = { top: el.scrollTop, height: el.clientHeight, head: head ? head.offsetHeight : ROW_HEIGHT };
      setView((v) => (v.top === next.top && v.height === next.height && v.head === next.head ? v : next));
    };
    measure();
    el.addEventListener('scroll', measure, { passive: true });
    const ro = typeof ResizeObserver === 'function' ? new ResizeObserver(measure) : null;
    ro?.observe(el);
    return () => {
      el.removeEventListener('scroll', measure);
      ro?.disconnect();
    };
  }, [windowed]);

  const [first, end] = rowWindow(rows.length, view.top, view.height, view.head);
  const rowAt = (e: Event): FileRow | null => {
    const tr = (e.target as Element | null)?.closest?.('tr[data-fpath]');
    const path = tr?.getAttribute('data-fpath');
    return path == null ? null : rows.find((r) => r.path === path) ?? null;
  };

  return (
    <table class="fl3-table" role="grid" aria-rowcount={rows.length}>
      <colgroup>
        <col class="fl3-col-name" />
        <col class="fl3-col-type" />
        <col class="fl3-col-mod" />
        <col class="fl3-col-size" />
      </colgroup>
      <thead>
        <tr>
          {COLUMNS.map(([col, label]) => {
            const on = sort.col === col;
            return (
              <th key={col} class={`fl3-th fl3-th-${col}${on ? ' is-on' : ''}`} aria-sort={on ? (sort.dir === 1 ? 'ascending' : 'descending') : 'none'}>
                <button type="button" class="fl3-sortbtn" onClick={() => onSort(col)}>
                  {label}
                  {on && <Icon name={sort.dir === 1 ? 'chevron-down' : 'chevron'} size={12} glow={false} class={sort.dir === 1 ? 'fl3-sort-asc' : 'fl3-sort-desc'} />}
                </button>
              </th>
            );
          })}
        </tr>
      </thead>
      <tbody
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
        {first > 0 && (
          <tr class="fl3-spacer" aria-hidden="true" style={{ height: `${first * ROW_HEIGHT}px` }}>
            <td colSpan={4} />
          </tr>
        )}
        {rows.slice(first, end).map((row) => (
          <Row key={row.path} row={row} selected={selected.has(row.path)} created={!row.is_dir && isCreated(row.path)} fullPath={fullPath} />
        ))}
        {end < rows.length && (
          <tr class="fl3-spacer" aria-hidden="true" style={{ height: `${(rows.length - end) * ROW_HEIGHT}px` }}>
            <td colSpan={4} />
          </tr>
        )}
      </tbody>
    </table>
  );
}
