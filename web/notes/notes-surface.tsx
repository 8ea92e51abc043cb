// The Notes surface: the folder tree and tags on the left, the notes of the
// selection in the middle, the open note on the right. Every opening makes a
// fresh note page; the page before it closes and its save queue sends what it
// had not sent. A deleted note's unsent edits are dropped before its file is
// removed, so no late save brings it back.
import { effect } from '@preact/signals';
import { useLayoutEffect, useRef, useState } from 'preact/hooks';
import { apiDelete } from '../foundation/api';
import { endpoints } from '../foundation/endpoints';
import { Icon } from '../foundation/icons';
import { PaneSplitter, SPLIT_WIDTH, useStoredWidth, type WidthSpec } from '../foundation/pane-splitter';
import { currentRoute } from '../foundation/routing';
import { useSurfaceRoom } from '../workspace/surface-room';
import { RoomPane, RoomToggle } from '../workspace/surface-room-view';
import { buildNoteGraph, NOTES_FOLDER } from './note-graph';
import { NoteList } from './note-list';
import { NotePage } from './note-page';
import { discard } from './note-saves';
import { folderOfPath, openableRoutePath, routePathOf, sameSelection, type NoteSelection } from './notes-list';
import { NotesTree } from './notes-tree';

export const LEFT_WIDTH: WidthSpec = { key: 'lyrvan.d.notes.left', fallback: 240, min: 170, max: 400 };
export const MIDDLE_WIDTH: WidthSpec = { key: 'lyrvan.d.notes.mid', fallback: 300, min: 220, max: 520 };

interface Opened {
  path: string;
  isNew: boolean;
  /** Raised with every opening; each value is a new note page. */
  key: number;
}

export function NotesSurface() {
  const [selection, setSelection] = useState<NoteSelection>({ kind: 'folder', prefix: NOTES_FOLDER });
  const [opened, setOpened] = useState<Opened>({ path: '', isNew: false, key: 0 });
  const [reloadCount, setReloadCount] = useState(0);
  const [focus, setFocus] = useState(false);
  const [left, setLeft] = useStoredWidth(LEFT_WIDTH);
  const [middle, setMiddle] = useStoredWidth(MIDDLE_WIDTH);
  const lastRoutePath = useRef('');
  const openPath = useRef('');
  openPath.current = opened.path;

  const select = (next: NoteSelection) => setSelection((s) => (sameSelection(s, next) ? s : next));
  // A new page starts out of focus mode, so the panes come back with it.
  const open = (path: string) => {
    setFocus(false);
    setOpened((o) => ({ path, isNew: false, key: o.key + 1 }));
  };
  const startNew = () => {
    setFocus(false);
    setOpened((o) => ({ path: '', isNew: true, key: o.key + 1 }));
  };

  // Closing the page is a render away; a deletion waits until the page and
  // its editor have unmounted and handed their last edits to the save queue.
  const afterClose = useRef<Array<() => void>>([]);
  const close = () =>
    new Promise<void>((resolve) => {
      afterClose.current.push(resolve);
      setFocus(false);
      setOpened((o) => ({ path: '', isNew: false, key: o.key }));
    });
  useLayoutEffect(() => {
    const waiting = afterClose.current;
    afterClose.current = [];
    for (const resolve of waiting) resolve();
  }, [opened]);

  const deleteNote = async (path: string): Promise<boolean> => {
    if (path === openPath.current) {
      // The open note's edits die with it: nothing unsent may re-create the file.
      void discard(path);
      await close();
    }
    await discard(path);
    try {
      await apiDelete(`${endpoints.vaultFile}?path=${encodeURIComponent(path)}`);
    } catch {
      return false;
    }
    await close();
    return true;
  };

  useLayoutEffect(() => {
    void buildNoteGraph();
    // Read on every change of the route; the same path twice in a row opens once.
    return effect(() => {
      const path = routePathOf(currentRoute.value);
      if (!path || path === lastRoutePath.current) return;
      lastRoutePath.current = path;
      if (!openableRoutePath(path)) return;
      open(path);
      select({ kind: 'folder', prefix: folderOfPath(path) });
    });
  }, []);

  // The folders fold first, then the list; the open note keeps its room.
  const room = useSurfaceRoom(
    focus
      ? []
      : [
          { id: 'tree', side: 'start', width: left + SPLIT_WIDTH, min: LEFT_WIDTH.min + SPLIT_WIDTH },
          { id: 'list', side: 'start', width: middle + SPLIT_WIDTH, min: MIDDLE_WIDTH.min + SPLIT_WIDTH },
        ],
  );
  const toggle = <RoomToggle room={room} label="Folders and notes" />;

  const page = opened.path || opened.isNew;
  return (
    <div class="surface w3-root nt3-root" data-surface="Notes">
      {!focus && (
        <>
          <RoomPane room={room} id="tree">
            <div class="w3-pane nt3-left" style={{ width: `${left}px`, minWidth: `${LEFT_WIDTH.min}px` }}>
              <div class="w3-panehead">
                <h2>Notes</h2>
                <span class="w3-spacer" />
                <button type="button" class="w3-iconbtn" title="New note" aria-label="New note" onClick={startNew}>
                  <Icon name="plus" size={16} />
                </button>
              </div>
              <div class="w3-scroll">
                <NotesTree
                  selection={selection}
                  onSelectFolder={(prefix) => select({ kind: 'folder', prefix })}
                  onSelectTag={(tag) => select({ kind: 'tag', tag })}
                />
              </div>
            </div>
            <PaneSplitter width={left} grows="right" onResize={setLeft} min={LEFT_WIDTH.min} max={LEFT_WIDTH.max} label="Resize folders" />
          </RoomPane>
          <RoomPane room={room} id="list">
            <div class="w3-pane nt3-mid" style={{ width: `${middle}px`, minWidth: `${MIDDLE_WIDTH.min}px` }}>
              <NoteList
                selection={selection}
                openPath={opened.path}
                reloadCount={reloadCount}
                onOpen={open}
                onNew={startNew}
                onDelete={deleteNote}
              />
            </div>
            <PaneSplitter width={middle} grows="right" onResize={setMiddle} min={MIDDLE_WIDTH.min} max={MIDDLE_WIDTH.max} label="Resize notes" />
          </RoomPane>
        </>
      )}
      <div class="w3-pane nt3-right" {...room.main}>
        {page ? (
          <NotePage
            key={opened.key}
            initialPath={opened.path}
            isNew={opened.isNew}
            lead={toggle}
            onPathResolved={(path) => {
              setOpened((o) => ({ ...o, path, isNew: false }));
              setReloadCount((n) => n + 1);
            }}
            onOpenNote={open}
            onFocusMode={setFocus}
          />
        ) : (
          <>
            {room.canOpen('start') && <div class="nt3-foldbar">{toggle}</div>}
            <div class="w3-empty nt3-empty">
              <Icon name="edit" size={36} />
              <h2>No note open</h2>
              <p>Pick a note from the list, or create one to start writing in markdown.</p>
              <button type="button" class="w3-btn w3-btn--primary" onClick={startNew}>
                <Icon name="plus" size={14} /> New note
              </button>
            </div>
          </>
        )}
      </div>
    </div>
  );
}
