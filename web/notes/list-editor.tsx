// One typed list as a grid: loading the file, the toolbar, sorting and
// filtering the view, the column dialog and the autosave. Writes go through
// the document's save queue, so one is in flight at a time, the newest text
// lands last and nothing pending is lost when the editor closes: going back,
// opening another list or leaving the surface sends it at once.
import { signal, type Signal } from '@preact/signals';
import { useLayoutEffect, useMemo, useRef, useState } from 'preact/hooks';
import { ApiError, apiGetRaw } from '../foundation/api';
import { getActiveOrg } from '../foundation/active-org';
import { markCreated } from '../foundation/created-files';
import { endpoints } from '../foundation/endpoints';
import { ClearButton } from '../foundation/clear-button';
import { followPointer } from '../foundation/follow-pointer';
import { Icon } from '../foundation/icons';
import { isSafeVaultPath } from '../foundation/safe-paths';
import { useReloadWhenBack } from '../foundation/use-service-back';
import { ColumnDialog } from './list-column-dialog';
import { ListBody, type BodyApi, type ListBodyProps } from './list-body';
import type { RowHandlers } from './list-row';
import { formatMoneyTotal, formatNumberTotal, sumColumn, totalsLabelColumn } from './list-cell-values';
import {
  addColumn, addRow, DEFAULT_WIDTH, deleteColumn, MIN_WIDTH, moveColumn, nextSort, replaceColumn, setCell, visibleRows,
  type GridState, type ListSort,
} from './list-grid';
import { openSaves, peekSaves, type SaveStatus } from './note-saves';
import { COLUMN_TYPE_LABELS, listTitleFromPath, missingFileList, parseTypedList, serializeTypedList, type ListColumn, type TypedList } from './typed-list';

export const LIST_SAVE_DELAY_MS = 600;
export const LIST_SAVED_SHOW_MS = 1400;

const STATUS_LABEL: Record<SaveStatus, string> = { idle: '', saving: 'Saving…', saved: 'Saved', error: 'Save failed' };

export function saveStatusLabel(status: SaveStatus): string {
  return STATUS_LABEL[status];
}

export interface ListEditorProps {
  path: string;
  fallbackTitle: string;
  back: () => void;
}

type Dialog = { mode: 'new' } | { mode: 'edit'; index: number } | null;

// The filter's text is a signal read only by the field and the grid's body: a
// key into the filter draws those two, not the toolbar, the header or the totals.
function FilterField({ filter }: { filter: Signal<string> }) {
  const text = filter.value;
  return (
    <label class="ls3-filter">
      <Icon name="search" size={14} glow={false} />
      <input
        value={text}
        placeholder="Filter rows…"
        aria-label="Filter rows"
        onInput={(e) => (filter.value = (e.currentTarget as HTMLInputElement).value)}
      />
      <ClearButton text={text} label="Clear filter" onClear={() => (filter.value = '')} class="ls3-filter-clear" />
    </label>
  );
}

type FilteredBodyProps = Omit<ListBodyProps, 'rows' | 'filter'> & { grid: GridState; filter: Signal<string> };

/** The rows the filter and the sort let through, drawn by the body. */
function FilteredBody({ grid, filter, ...rest }: FilteredBodyProps) {
  const text = filter.value;
  const rows = useMemo(() => visibleRows(grid.list, text, grid.sort), [grid.list, text, grid.sort]);
  return <ListBody rows={rows} filter={text} {...rest} />;
}

function Toolbar(props: { back: () => void; children?: preact.ComponentChildren }) {
  return (
    <div class="ls3-toolbar">
      <button type="button" class="ls3-back" onClick={props.back}>
        <Icon name="chevron" size={14} glow={false} class="ls3-back-ico" /> Lists
      </button>
      {props.children}
    </div>
  );
}

export function ListEditor({ path, fallbackTitle, back }: ListEditorProps) {
  // The organisation the list was opened under names every read and write of it.
  const org = useMemo(() => getActiveOrg(), []);
  const saves = useMemo(
    () => (isSafeVaultPath(path) ? openSaves(path, { org, mutationIds: false, onSaved: (p) => markCreated(p) }) : null),
    [],
  );
  const [grid, setGrid] = useState<GridState | null>(null);
  const gridRef = useRef<GridState | null>(null);
  const [loadError, setLoadError] = useState<string | null>(null);
  const [attempt, setAttempt] = useState(0);
  // A list that could not be read is read again once the service answers.
  useReloadWhenBack(loadError !== null && saves !== null, () => {
    setLoadError(null);
    setAttempt((n) => n + 1);
  });
  const [status, setStatus] = useState<SaveStatus>('idle');
  const filter = useMemo(() => signal(''), []);
  const [dialog, setDialog] = useState<Dialog>(null);
  const [active, setActive] = useState<{ pos: number; col: number } | null>(null);
  const dragged = useRef<number | null>(null);
  const resizing = useRef(false);
  const body = useRef<BodyApi | null>(null);
  // Rows get one handler object for the editor's life, pointing at the latest closures,
  // so their props stay equal and a commit renders only the row it changed.
  const latest = useRef<RowHandlers | null>(null);
  const handlers = useMemo<RowHandlers>(
    () => ({
      commit: (index, col, text) => latest.current?.commit(index, col, text),
      move: (pos, col, dr, dc) => latest.current?.move(pos, col, dr, dc),
      activate: (pos, col) => latest.current?.activate(pos, col),
    }),
    [],
  );

  const show = (next: GridState) => {
    gridRef.current = next;
    setGrid(next);
  };

  const open = (list: TypedList) => show({ list, widths: list.columns.map(() => DEFAULT_WIDTH), sort: null });

  // Loading: a list with writes under way is read once they settled; one whose
  // last write failed opens with the text that was not saved.
  useLayoutEffect(() => {
    let cancelled = false;
    const title = fallbackTitle || listTitleFromPath(path);
    (async () => {
      if (!saves) {
        setLoadError('Error: this list has no usable vault path');
        return;
      }
      const pending = peekSaves(path, org);
      if (pending?.busy) await pending.settled();
      if (cancelled) return;
      const unsent = saves.unsent();
      if (unsent) {
        open(parseTypedList(unsent.text, title));
        if (unsent.failed) setStatus('error');
        return;
      }
      try {
        const res = await apiGetRaw(`${endpoints.vaultFile}?path=${encodeURIComponent(path)}`, { org });
        const text = await res.text();
        if (!cancelled) open(parseTypedList(text, title));
      } catch (error) {
        if (cancelled) return;
        if (error instanceof ApiError && error.status === 404) open(missingFileList(path, fallbackTitle));
        else setLoadError(String(error));
      }
    })();
    return () => {
      cancelled = true;
    };
  }, [attempt]);

  // Statuses follow the queue: "saved" only once nothing newer waits.
  useLayoutEffect(() => {
    if (!saves) return;
    let savedTimer: ReturnType<typeof setTimeout> | null = null;
    const unwatch = saves.watch((event) => {
      if (event.kind === 'saved' && saves.unsent() === null) {
        setStatus('saved');
        if (savedTimer) clearTimeout(savedTimer);
        savedTimer = setTimeout(() => setStatus((s) => (s === 'saved' ? 'idle' : s)), LIST_SAVED_SHOW_MS);
      } else if (event.kind === 'failed' && saves.unsent()?.failed) {
        setStatus('error');
      }
    });
    return () => {
      unwatch();
      if (savedTimer) clearTimeout(savedTimer);
      // Closing never drops an edit: what waits for its timer goes now.
      saves.flush();
    };
  }, []);

  const edit = (next: GridState) => {
    show(next);
    setStatus('saving');
    saves?.stage(serializeTypedList(next.list), LIST_SAVE_DELAY_MS);
  };
  const editList = (list: TypedList) => {
    const current = gridRef.current!;
    edit({ ...current, list });
  };

  const goBack = () => {
    saves?.flush();
    back();
  };

  if (loadError !== null) {
    return (
      <div class="ls3-editor">
        <Toolbar back={goBack} />
        <div class="ls3-state ls3-state--error" role="alert">
          <Icon name="alert" size={28} />
          <h2>Couldn't open this list</h2>
          <p class="ls3-errtext">{loadError}</p>
        </div>
      </div>
    );
  }
  if (!grid) {
    return (
      <div class="ls3-editor" aria-busy="true">
        <Toolbar back={goBack} />
        <div class="ls3-skel ls3-skel--title" />
        {[0, 1, 2, 3, 4].map((i) => (
          <div key={i} class="ls3-skel ls3-skel--row" />
        ))}
      </div>
    );
  }

  const { list, widths, sort } = grid;
  const hasTotals = list.columns.some((c) => c.type === 'number' || c.type === 'money');
  const labelColumn = totalsLabelColumn(list.columns);
  const width = 40 + widths.reduce((a, b) => a + b, 0);

  const moveFrom = (pos: number, col: number, rowStep: number, colStep: number) => {
    const count = visibleRows(gridRef.current!.list, filter.peek(), gridRef.current!.sort).length;
    const cols = gridRef.current!.list.columns.length;
    const target = {
      pos: Math.max(0, Math.min(count - 1, pos + rowStep)),
      col: Math.max(0, Math.min(cols - 1, col + colStep)),
    };
    if (count === 0 || cols === 0) return;
    // The body draws the target's row first when it is outside the drawn window.
    body.current?.focusCell(target.pos, target.col);
    setActive(target);
  };

  latest.current = {
    commit: (index, col, text) => editList(setCell(gridRef.current!.list, index, col, text)),
    move: moveFrom,
    activate: (pos, col) => setActive((a) => (a?.pos === pos && a.col === col ? a : { pos, col })),
  };

  const startResize = (index: number, e: PointerEvent) => {
    e.preventDefault();
    e.stopPropagation();
    resizing.current = true;
    const startX = e.clientX;
    const startWidth = gridRef.current!.widths[index];
    const handle = e.currentTarget as HTMLElement;
    handle.setPointerCapture?.(e.pointerId);
    const onMove = (ev: PointerEvent) => {
      const current = gridRef.current!;
      const next = [...current.widths];
      next[index] = Math.max(MIN_WIDTH, Math.round(startWidth + ev.clientX - startX));
      show({ ...current, widths: next });
    };
    followPointer(handle, onMove, () => (resizing.current = false));
  };

  const saveDialog = (column: ListColumn) => {
    const current = gridRef.current!;
    if (dialog?.mode === 'new') edit(addColumn(current, column));
    else if (dialog?.mode === 'edit') editList(replaceColumn(current.list, dialog.index, column));
    setDialog(null);
  };

  return (
    <div class="ls3-editor">
      <Toolbar back={goBack}>
        <input
          class="ls3-title-in"
          value={list.title}
          placeholder="List title"
          aria-label="List title"
          onInput={(e) => editList({ ...gridRef.current!.list, title: (e.currentTarget as HTMLInputElement).value })}
        />
        <span class="ls3-spacer" />
        <FilterField filter={filter} />
        <button type="button" class="ls3-btn ls3-btn--sm" onClick={() => setDialog({ mode: 'new' })}>
          <Icon name="plus" size={14} glow={false} /> Column
        </button>
        <span class={`w3-save w3-save--${status} ls3-save`} role="status">
          {status === 'saving' ? <span class="w3-spin" /> : saveStatusLabel(status) && <span class="w3-save-dot" />}
          {saveStatusLabel(status)}
        </span>
      </Toolbar>

      {list.rows.length === 0 ? (
        <div class="ls3-state ls3-empty">
          <Icon name="table" size={32} />
          <h2>This list is empty</h2>
          <p>Add your first row to start filling the grid. Columns are typed — numbers total, dates pick, URLs link.</p>
          <button type="button" class="ls3-btn ls3-btn--primary" onClick={() => editList(addRow(gridRef.current!.list))}>
            <Icon name="plus" size={14} glow={false} /> Add first row
          </button>
        </div>
      ) : (
        <div class="ls3-gridwrap">
          <table class="ls3-grid" style={{ width: `${width}px` }}>
            <colgroup>
              <col style={{ width: '40px' }} />
              {widths.map((w, i) => (
                <col key={i} style={{ width: `${w}px` }} />
              ))}
            </colgroup>
            <thead>
              <tr>
                <th class="ls3-corner">#</th>
                {list.columns.map((column, i) => (
                  <th
                    key={i}
                    class="ls3-head"
                    style={{ width: `${widths[i]}px` }}
                    draggable
                    onDragStart={(e) => {
                      if (resizing.current) {
                        e.preventDefault();
                        return;
                      }
                      dragged.current = i;
                      e.dataTransfer?.setData('text/plain', String(i));
                    }}
                    onDragOver={(e) => {
                      if (dragged.current !== null) e.preventDefault();
                    }}
                    onDrop={(e) => {
                      e.preventDefault();
                      const from = dragged.current;
                      dragged.current = null;
                      if (from !== null && from !== i) edit(moveColumn(gridRef.current!, from, i));
                    }}
                    onDragEnd={() => {
                      dragged.current = null;
                    }}
                  >
                    <div class="ls3-head-top">
                      <button
                        type="button"
                        class="ls3-head-name"
                        title="Sort"
                        onClick={() => show({ ...gridRef.current!, sort: nextSort(gridRef.current!.sort, i) })}
                      >
                        {column.name || 'Column'}
                        {sort?.column === i && (
                          <Icon name={sort.dir === 1 ? 'chevron-down' : 'chevron'} size={12} glow={false} class={sort.dir === 1 ? 'ls3-sort-asc' : 'ls3-sort-desc'} />
                        )}
                      </button>
                      <button type="button" class="ls3-head-edit" title="Edit column" aria-label="Edit column" onClick={() => setDialog({ mode: 'edit', index: i })}>
                        <Icon name="settings" size={13} glow={false} />
                      </button>
                    </div>
                    <div class="ls3-head-type">{COLUMN_TYPE_LABELS[column.type]}</div>
                    <span class="ls3-resize" draggable={false} onPointerDown={(e) => startResize(i, e as unknown as PointerEvent)} />
                  </th>
                ))}
              </tr>
            </thead>
            <FilteredBody grid={grid} filter={filter} columns={list.columns} active={active} handlers={handlers} api={body} />
            {hasTotals && (
              <tfoot>
                <tr class="ls3-totals">
                  <td class="ls3-rownum">Σ</td>
                  {list.columns.map((column, i) => (
                    <td key={i} class={column.type === 'number' || column.type === 'money' ? 'is-num' : undefined}>
                      {i === labelColumn
                        ? 'Total'
                        : column.type === 'money'
                          ? formatMoneyTotal(sumColumn(list.rows, i))
                          : column.type === 'number'
                            ? formatNumberTotal(sumColumn(list.rows, i))
                            : ''}
                    </td>
                  ))}
                </tr>
              </tfoot>
            )}
          </table>
          <button type="button" class="ls3-btn ls3-addrow" onClick={() => editList(addRow(gridRef.current!.list))}>
            <Icon name="plus" size={14} glow={false} /> Add row
          </button>
        </div>
      )}

      {dialog && (
        <ColumnDialog
          column={dialog.mode === 'edit' ? list.columns[dialog.index] : undefined}
          canDelete={dialog.mode === 'edit' && list.columns.length > 1}
          onSave={saveDialog}
          onDelete={() => {
            if (dialog.mode === 'edit') edit(deleteColumn(gridRef.current!, dialog.index));
            setDialog(null);
          }}
          onClose={() => setDialog(null)}
        />
      )}
    </div>
  );
}
