// The Files surface: the folder tree, the table of the folder (or of
// vault-wide name matches, or of the files made in this app) and the preview
// of the selected file, with the two pane widths kept between visits.

import type { RefObject } from 'preact';
import { useCallback, useEffect, useRef, useState } from 'preact/hooks';
import { ContextMenu, type ContextMenuItem } from '../foundation/context-menu';
import { ClearButton } from '../foundation/clear-button';
import { Icon } from '../foundation/icons';
import { PaneSplitter, SPLIT_WIDTH, useStoredWidth } from '../foundation/pane-splitter';
import { indexVault, vaultIndexing } from '../foundation/vault-index';
import { useSurfaceRoom, type SurfaceRoom } from '../workspace/surface-room';
import { RoomPane, RoomToggle } from '../workspace/surface-room-view';
import { FilePreview } from './file-preview';
import { FileTable, revealRow } from './file-table';
import { FolderTree } from './folder-tree';
import {
  PREVIEW_WIDTH,
  TREE_WIDTH,
  breadcrumbs,
  clickSelect,
  moveKey,
  moveTarget,
  nextSort,
  type FileRow,
} from './files-model';
import {
  KEY_MOVE_SETTLE_MS,
  deletePaths,
  deletedPaths,
  entries,
  filesToast,
  folder,
  listMode,
  loadFailed,
  mountFiles,
  openRow,
  previewPath,
  previewShown,
  previewSettleMs,
  recentMode,
  reload,
  searchText,
  selection,
  showFolder,
  showRecent,
  showToast,
  shownPaths,
  shownRows,
  sortOrder,
} from './files-state';

const SKELETON_ROWS = 7;
const NO_ROWS: readonly FileRow[] = [];

function isTextEntry(el: Element | null): boolean {
  if (!el) return false;
  const tag = el.tagName;
  if (tag === 'INPUT' || tag === 'TEXTAREA' || tag === 'SELECT') return true;
  return (el as HTMLElement).isContentEditable === true;
}

function isControl(el: Element | null): boolean {
  return el?.closest('button, a[href]') != null;
}

function copyPath(path: string): void {
  try {
    void navigator.clipboard?.writeText(path).then(
      () => showToast('Path copied'),
      () => {},
    );
  } catch {
    // No clipboard: nothing to copy to.
  }
}

function Toolbar({ room }: { room: SurfaceRoom }) {
  const mode = listMode.value;
  const text = searchText.value;
  const input = useRef<HTMLInputElement>(null);
  const crumbs = breadcrumbs(folder.value);
  return (
    <div class="w3-panehead fl3-toolbar">
      <RoomToggle room={room} label="Folder tree" />
      {mode === 'folder' ? (
        <nav class="fl3-crumbs" aria-label="Folder">
          {crumbs.map((c, i) => {
            const last = i === crumbs.length - 1;
            return (
              <span key={c.path} class="fl3-crumbwrap">
                {i > 0 && <span class="fl3-crumbsep" aria-hidden="true">/</span>}
                <button
                  type="button"
                  class={`fl3-crumb${last ? ' is-last' : ''}`}
                  aria-current={last ? 'location' : undefined}
                  onClick={() => showFolder(c.path)}
                >
                  {c.label}
                </button>
              </span>
            );
          })}
        </nav>
      ) : (
        <h2 class="fl3-modelabel">{mode === 'search' ? 'Search results' : 'Created this session'}</h2>
      )}
      <div class="w3-spacer" />
      <label class="w3-search fl3-search">
        <Icon name="search" size={15} glow={false} />
        <input
          ref={input}
          class="w3-input"
          type="search"
          placeholder="Search whole vault…"
          aria-label="Search whole vault"
          value={text}
          onInput={(e) => (searchText.value = (e.currentTarget as HTMLInputElement).value)}
          onKeyDown={(e) => {
            if (e.key === 'Escape' && searchText.value) {
              e.preventDefault();
              searchText.value = '';
            }
          }}
        />
        <ClearButton text={text} label="Clear search" onClear={() => (searchText.value = '')} field={input} size={13} />
      </label>
      <RoomToggle room={room} side="end" label="Preview" />
    </div>
  );
}

function ListState() {
  const mode = listMode.value;
  if (mode === 'folder' && entries.value === null) {
    return (
      <div class="fl3-skel" aria-label="Loading folder">
        {Array.from({ length: SKELETON_ROWS }, (_, i) => <div key={i} class="w3-skel-row" />)}
      </div>
    );
  }
  if (mode === 'folder' && loadFailed.value) {
    return (
      <div class="w3-empty w3-empty--sm fl3-state" role="alert">
        <div class="w3-empty__glyph"><Icon name="alert" size={36} /></div>
        <h3>Couldn't load this folder</h3>
        <button type="button" class="w3-btn" onClick={reload}>Try again</button>
      </div>
    );
  }
  if (mode === 'search') {
    return (
      <div class="w3-empty w3-empty--sm fl3-state">
        <div class="w3-empty__glyph"><Icon name="search" size={36} /></div>
        <h3>No matches</h3>
        <p>
          {`No files match "${searchText.value.trim()}".`}
          {vaultIndexing.value ? ' Still indexing…' : ''}
        </p>
        <button type="button" class="w3-btn" onClick={() => (searchText.value = '')}>Clear search</button>
      </div>
    );
  }
  if (mode === 'recent') {
    return (
      <div class="w3-empty w3-empty--sm fl3-state">
        <div class="w3-empty__glyph"><Icon name="zap" size={36} /></div>
        <h3>Nothing new yet</h3>
        <p>Files you or the agent create this session will appear here, highlighted.</p>
      </div>
    );
  }
  return (
    <div class="w3-empty w3-empty--sm fl3-state">
      <div class="w3-empty__glyph"><Icon name="folder" size={36} /></div>
      <h3>Empty folder</h3>
      <p>This folder has no files. Notes, lists and uploads land in the vault as you work.</p>
    </div>
  );
}

function TreePane({ width }: { width: number }) {
  const recent = recentMode.value;
  return (
    <aside class="w3-pane fl3-treepane" style={{ width: `${width}px`, minWidth: `${TREE_WIDTH.min}px` }}>
      <div class="w3-panehead"><h2>Files</h2></div>
      <div class="w3-scroll">
        <button type="button" class={`w3-node fl3-recent${recent ? ' is-sel' : ''}`} aria-pressed={recent} onClick={showRecent}>
          <Icon name="zap" size={15} glow={false} />
          <span class="w3-node-name">Recent · this session</span>
        </button>
        <div class="w3-sectionlabel">Vault</div>
        <FolderTree selected={recent ? null : folder.value} current={folder.value} deleted={deletedPaths.value} onPick={showFolder} />
      </div>
    </aside>
  );
}

function SelectionBar({ onDelete }: { onDelete: (paths: readonly string[]) => void }) {
  const paths = selection.value.paths;
  if (paths.size < 2) return null;
  return (
    <div class="fl3-selbar" role="status">
      <span>{`${paths.size} selected`}</span>
      <button type="button" class="w3-btn w3-btn--sm w3-btn--danger" onClick={() => onDelete([...paths])}>
        <Icon name="trash" size={14} glow={false} />Delete
      </button>
    </div>
  );
}

interface ListProps {
  list: RefObject<HTMLDivElement>;
  onRowMenu: (path: string, x: number, y: number) => void;
}

function FileList({ list, onRowMenu }: ListProps) {
  const rows = shownRows.value;
  const mode = listMode.value;
  const showRows = rows.length > 0 && !(mode === 'folder' && (entries.value === null || loadFailed.value));
  return (
    <div class="w3-scroll fl3-list" ref={list} tabIndex={0} aria-label="Files">
      <FileTable
        rows={showRows ? rows : NO_ROWS}
        selected={selection.value.paths}
        sort={sortOrder.value}
        fullPath={mode === 'search'}
        containerRef={list}
        onSort={(col) => (sortOrder.value = nextSort(sortOrder.peek(), col))}
        onRowClick={(path, mods) => {
          previewSettleMs.value = 0;
          selection.value = clickSelect(selection.peek(), shownPaths.peek(), path, mods);
        }}
        onRowOpen={(row: FileRow) => openRow(row)}
        onRowMenu={onRowMenu}
      />
      {!showRows && <ListState />}
    </div>
  );
}

interface PreviewProps {
  width: number;
  onResize: (w: number) => void;
  onDelete: (paths: readonly string[]) => void;
}

function PreviewPane({ width, onResize, onDelete }: PreviewProps) {
  const path = previewPath.value;
  if (path === null) return null;
  return (
    <>
      <PaneSplitter width={width} grows="left" min={PREVIEW_WIDTH.min} max={PREVIEW_WIDTH.max} label="Resize preview" onResize={onResize} />
      <aside class="w3-pane fl3-previewpane" style={{ width: `${width}px`, minWidth: `${PREVIEW_WIDTH.min}px` }}>
        <FilePreview
          path={path}
          settleMs={previewSettleMs.peek()}
          onOpen={(p) => openRow({ path: p, is_dir: false })}
          onCopy={copyPath}
          onDelete={(p) => onDelete([p])}
        />
      </aside>
    </>
  );
}

interface MenuAt {
  x: number;
  y: number;
  path: string;
}

function RowMenu({ menu, onClose, onDelete }: { menu: MenuAt; onClose: () => void; onDelete: (paths: readonly string[]) => void }) {
  const sel = selection.value.paths;
  const many = sel.size > 1 && sel.has(menu.path);
  const targets = many ? [...sel] : [menu.path];
  const items: ContextMenuItem[] = [
    {
      label: 'Open in viewer',
      icon: 'book',
      run: () => {
        onClose();
        openRow(shownRows.peek().find((r) => r.path === menu.path) ?? { path: menu.path, is_dir: false });
      },
    },
    {
      label: 'Copy path',
      icon: 'clipboard',
      run: () => {
        onClose();
        copyPath(menu.path);
      },
    },
    { label: many ? `Delete ${targets.length} items` : 'Delete', icon: 'trash', danger: true, run: () => onDelete(targets) },
  ];
  return <ContextMenu x={menu.x} y={menu.y} items={items} onClose={onClose} />;
}

function Toast() {
  const text = filesToast.value;
  return text ? <div class="w3-toast fl3-toast" role="status">{text}</div> : null;
}

/**
 * The surface. Each part reads only the state it shows, so a selection change
 * redraws the table's marks, the bar and the preview, not the tree or toolbar.
 */
export function FilesSurface() {
  const [treeWidth, setTreeWidth] = useStoredWidth(TREE_WIDTH);
  const [previewWidth, setPreviewWidth] = useStoredWidth(PREVIEW_WIDTH);
  const [menu, setMenu] = useState<MenuAt | null>(null);
  const list = useRef<HTMLDivElement>(null);
  const root = useRef<HTMLDivElement>(null);

  useEffect(() => {
    void indexVault();
    return mountFiles();
  }, []);

  // j / k and the arrows move the selection; Enter opens the anchor's row.
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.defaultPrevented || e.ctrlKey || e.metaKey || e.altKey) return;
      const target = e.target instanceof Element ? e.target : null;
      if (isTextEntry(target) || isTextEntry(document.activeElement)) return;
      // Keys pressed in a panel beside the surface (the document canvas, the presence panel) are that panel's.
      if (target?.closest('aside') && !root.current?.contains(target)) return;
      const order = shownPaths.peek();
      if (order.length === 0) return;
      const delta = moveKey(e.key);
      if (delta !== 0) {
        e.preventDefault();
        const at = moveTarget(order, selection.peek().anchor, delta);
        const path = order[at];
        previewSettleMs.value = KEY_MOVE_SETTLE_MS;
        selection.value = { paths: new Set([path]), anchor: path };
        const el = list.current;
        if (el) {
          revealRow(el, at);
          // Moving through the rows puts the keyboard in the list, so Enter then opens.
          if (!el.contains(document.activeElement)) el.focus({ preventScroll: true });
        }
        return;
      }
      // Enter on a button or a link keeps that control's own action.
      if (e.key === 'Enter' && !isControl(target)) {
        const anchor = selection.peek().anchor;
        const row = anchor === null ? undefined : shownRows.peek().find((r) => r.path === anchor);
        if (!row) return;
        e.preventDefault();
        openRow(row);
      }
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, []);

  const closeMenu = useCallback(() => setMenu(null), []);
  const remove = useCallback((paths: readonly string[]) => {
    setMenu(null);
    void deletePaths(paths);
  }, []);
  const onRowMenu = useCallback((path: string, x: number, y: number) => {
    if (!selection.peek().paths.has(path)) {
      previewSettleMs.value = 0;
      selection.value = { paths: new Set([path]), anchor: path };
    }
    setMenu({ x, y, path });
  }, []);

  // The preview folds first (the viewer shows the file too), then the tree; the table keeps its room.
  const room = useSurfaceRoom([
    ...(!previewShown.value ? [] : [{ id: 'preview', side: 'end' as const, width: previewWidth + SPLIT_WIDTH, min: PREVIEW_WIDTH.min + SPLIT_WIDTH }]),
    { id: 'tree', side: 'start', width: treeWidth + SPLIT_WIDTH, min: TREE_WIDTH.min + SPLIT_WIDTH },
  ]);

  return (
    <div class="w3-root fl3-root" data-surface="Files" ref={root}>
      <RoomPane room={room} id="tree">
        <TreePane width={treeWidth} />
        <PaneSplitter width={treeWidth} grows="right" min={TREE_WIDTH.min} max={TREE_WIDTH.max} label="Resize folder tree" onResize={setTreeWidth} />
      </RoomPane>
      <section class="w3-pane fl3-main" {...room.main}>
        <Toolbar room={room} />
        <SelectionBar onDelete={remove} />
        <FileList list={list} onRowMenu={onRowMenu} />
      </section>
      <RoomPane room={room} id="preview">
        <PreviewPane width={previewWidth} onResize={setPreviewWidth} onDelete={remove} />
      </RoomPane>
      {menu && <RowMenu menu={menu} onClose={closeMenu} onDelete={remove} />}
      <Toast />
    </div>
  );
}
