// The middle pane of Notes: the notes of the selected folder (its own files,
// from one listing) or tag (from the note graph, no request), filtered and
// sorted, with deletion, a context menu and j / k on the window.
import { memo } from 'preact/compat';
import { useCallback, useEffect, useMemo, useRef, useState } from 'preact/hooks';
import { ContextMenu, type ContextMenuItem } from '../foundation/context-menu';
import { isCreated } from '../foundation/created-files';
import { isEditableTarget } from '../foundation/editable-target';
import { Icon } from '../foundation/icons';
import { FilterField } from './filter-field';
import { newestOnly } from '../foundation/newest-only';
import { usePageToast } from '../foundation/page-toast';
import { useReloadWhenBack } from '../foundation/use-service-back';
import { listVaultFolder, type VaultNode } from '../foundation/vault-index';
import { noteGraph, noteName, notesWithTag } from './note-graph';
import {
  humanSize, neighbourNote, notesOfListing, notesOfTag, notesShown, type ListedNote, type NoteSelection, type NoteSort,
} from './notes-list';

export const LIST_TOAST_MS = 1800;
const SKELETON_ROWS = 5;

export interface NoteListProps {
  selection: NoteSelection;
  openPath: string;
  reloadCount: number;
  onOpen: (path: string) => void;
  onNew: () => void;
  /** Deletes a note (asked and confirmed here); resolves true when it is gone. */
  onDelete: (path: string) => Promise<boolean>;
}

export function NoteList({ selection, openPath, reloadCount, onOpen, onNew, onDelete }: NoteListProps) {
  const [entries, setEntries] = useState<VaultNode[] | null>(null);
  const [failed, setFailed] = useState(false);
  const [filter, setFilter] = useState('');
  const [sort, setSort] = useState<NoteSort>('name');
  const [menu, setMenu] = useState<{ x: number; y: number; path: string } | null>(null);
  const [toastText, showToast] = usePageToast(LIST_TOAST_MS);
  const listing = useMemo(() => newestOnly(), []);
  const [reloads, setReloads] = useState(0);

  const folder = selection.kind === 'folder' ? selection.prefix : null;
  useEffect(() => {
    if (folder === null) {
      listing.invalidate();
      return;
    }
    setEntries(null);
    setFailed(false);
    const ticket = listing.begin();
    listVaultFolder(folder).then(
      (nodes) => {
        if (ticket.current()) setEntries(nodes);
      },
      () => {
        if (!ticket.current()) return;
        setEntries([]);
        setFailed(true);
      },
    );
  }, [folder, selection.kind === 'tag' ? selection.tag : '', reloadCount, reloads]);
  useEffect(() => () => listing.invalidate(), []);
  // A listing that failed is asked again once the service answers; filter and sort stay.
  useReloadWhenBack(failed, () => setReloads((n) => n + 1));

  const graph = selection.kind === 'tag' ? noteGraph.value : null;
  const notes = useMemo(
    () => (selection.kind === 'tag' ? notesOfTag(notesWithTag(selection.tag)) : entries ? notesOfListing(entries) : []),
    [selection.kind === 'tag' ? selection.tag : null, graph, entries],
  );
  const shown = useMemo(() => notesShown(notes, filter, sort), [notes, filter, sort]);
  const loading = selection.kind === 'folder' && entries === null;

  // j and k read the list as drawn.
  const keys = useRef({ shown, openPath, onOpen });
  keys.current = { shown, openPath, onOpen };
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.metaKey || e.ctrlKey || e.altKey || isEditableTarget(e.target)) return;
      const key = typeof e.key === 'string' ? e.key.toLowerCase() : '';
      if (key !== 'j' && key !== 'k') return;
      const { shown: rows, openPath: open, onOpen: openNote } = keys.current;
      const next = neighbourNote(rows, open, key);
      if (next === null) return;
      e.preventDefault();
      openNote(next);
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, []);

  const calls = useRef({ onOpen, onDelete });
  calls.current = { onOpen, onDelete };
  const openRow = useCallback((path: string) => calls.current.onOpen(path), []);
  const deleteRow = useCallback((path: string) => void removeRef.current(path), []);
  const removeRef = useRef<(path: string) => Promise<void>>(async () => {});

  const remove = async (path: string) => {
    setMenu(null);
    if (!window.confirm(`Delete ${noteName(path)}?`)) return;
    if (await calls.current.onDelete(path)) {
      showToast('Note deleted');
      setReloads((n) => n + 1);
    } else {
      showToast('Delete failed');
    }
  };

  removeRef.current = remove;

  const copyPath = (path: string) => {
    setMenu(null);
    try {
      void navigator.clipboard?.writeText(path).catch(() => {});
    } catch {
      // no clipboard: nothing to copy to
    }
  };

  const menuItems = (path: string): ContextMenuItem[] => [
    { label: 'Open', icon: 'file', run: () => (setMenu(null), onOpen(path)) },
    { label: 'Copy path', icon: 'clipboard', run: () => copyPath(path) },
    { label: 'Delete', icon: 'trash', danger: true, run: () => void remove(path) },
  ];

  return (
    <div class="nt3-notes">
      <div class="w3-panehead nt3-listhead">
        <FilterField class="nt3-filter" placeholder="Filter notes…" label="Filter notes" clearLabel="Clear filter" value={filter} onChange={setFilter} />
        <div class="w3-seg nt3-sort" role="group" aria-label="Sort">
          <button type="button" class={sort === 'name' ? 'is-on' : undefined} aria-pressed={sort === 'name'} onClick={() => setSort('name')}>
            A–Z
          </button>
          <button type="button" class={sort === 'size' ? 'is-on' : undefined} aria-pressed={sort === 'size'} onClick={() => setSort('size')}>
            Size
          </button>
        </div>
      </div>
      <div class="w3-scroll nt3-list" role="list" aria-busy={loading || undefined}>
        {loading ? (
          Array.from({ length: SKELETON_ROWS }, (_, i) => <div key={i} class="w3-skel w3-skel-row nt3-skel" />)
        ) : failed ? (
          <div class="w3-empty w3-empty--sm">
            <Icon name="alert" size={28} />
            <p>Couldn't reach the vault.</p>
          </div>
        ) : shown.length === 0 ? (
          <div class="w3-empty w3-empty--sm">
            <Icon name="file" size={28} />
            <p>{filter.trim() ? 'No notes match your filter.' : selection.kind === 'tag' ? 'No notes carry this tag.' : 'This folder has no notes yet.'}</p>
            {selection.kind === 'folder' && !filter.trim() && (
              <button type="button" class="w3-btn w3-btn--primary w3-btn--sm" onClick={onNew}>
                <Icon name="plus" size={13} /> New note
              </button>
            )}
          </div>
        ) : (
          shown.map((note) => (
            <NoteRow key={note.path} note={note} open={note.path === openPath} created={isCreated(note.path)} onOpen={openRow} onMenu={setMenu} onDelete={deleteRow} />
          ))
        )}
      </div>
      {menu && <ContextMenu x={menu.x} y={menu.y} items={menuItems(menu.path)} onClose={() => setMenu(null)} />}
      {toastText && <div class="w3-toast" role="status">{toastText}</div>}
    </div>
  );
}

interface NoteRowProps {
  note: ListedNote;
  open: boolean;
  created: boolean;
  onOpen: (path: string) => void;
  onMenu: (menu: { x: number; y: number; path: string }) => void;
  onDelete: (path: string) => void;
}

// A row draws again only when its note, its open mark or its new mark changes,
// so a filter keystroke costs the rows that come and go.
const NoteRow = memo(function NoteRow({ note, open, created, onOpen, onMenu, onDelete }: NoteRowProps) {
  const size = humanSize(note.size);
  return (
    <div
      class={open ? 'nt3-item is-sel' : 'nt3-item'}
      role="listitem"
      aria-current={open || undefined}
      title={note.path}
      onClick={() => onOpen(note.path)}
      onContextMenu={(e) => {
        e.preventDefault();
        e.stopPropagation();
        onMenu({ x: e.clientX, y: e.clientY, path: note.path });
      }}
    >
      <Icon name="file" size={15} />
      <div class="nt3-itemtext">
        <div class="nt3-itemname">
          <span class="w3-truncate">{noteName(note.name)}</span>
          {created && <span class="w3-newdot" title="Recently created" />}
        </div>
        {size && <div class="nt3-itemsize">{size}</div>}
      </div>
      <button
        type="button"
        class="w3-iconbtn nt3-del"
        title="Delete"
        aria-label="Delete"
        onClick={(e) => {
          e.stopPropagation();
          onDelete(note.path);
        }}
      >
        <Icon name="trash" size={13} />
      </button>
    </div>
  );
});
