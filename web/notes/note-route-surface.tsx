// The Notes route as a single note: the note the route's "path" query names
// (slashes at its ends dropped, an unsafe path refused), or a new note. Each
// path opened makes a new note page, so the one before closes and sends what
// it has not saved yet.
import { useRef, useState } from 'preact/hooks';
import { Icon } from '../foundation/icons';
import { currentRoute, navigate, queryOf } from '../foundation/routing';
import { isSafeVaultPath } from '../foundation/safe-paths';
import { NotePage } from './note-page';

interface Opened {
  path: string;
  isNew: boolean;
  key: number;
}

export function routeNotePath(route: string): string {
  const path = (queryOf(route).get('path') ?? '').replace(/^\/+|\/+$/g, '');
  return isSafeVaultPath(path) ? path : '';
}

export function NoteRouteSurface() {
  const fromRoute = routeNotePath(currentRoute.value);
  const last = useRef('');
  const [opened, setOpened] = useState<Opened>({ path: '', isNew: false, key: 0 });
  let shown = opened;
  if (fromRoute && fromRoute !== last.current) {
    last.current = fromRoute;
    shown = { path: fromRoute, isNew: false, key: opened.key + 1 };
    setOpened(shown);
  }

  if (!shown.path && !shown.isNew) {
    return (
      <div class="surface w3-empty" data-surface="Notes">
        <Icon name="edit" size={36} />
        <h2>No note open</h2>
        <p>Pick a note from the list, or create one to start writing in markdown.</p>
        <button type="button" class="np-retry" onClick={() => setOpened({ path: '', isNew: true, key: shown.key + 1 })}>
          <Icon name="plus" size={14} /> New note
        </button>
      </div>
    );
  }
  return (
    <div class="surface" data-surface="Notes">
      <NotePage
        key={shown.key}
        initialPath={shown.path}
        isNew={shown.isNew}
        onPathResolved={(path) => setOpened((o) => ({ ...o, path, isNew: false }))}
        onOpenNote={(path) => navigate('/notes?path=' + encodeURIComponent(path))}
      />
    </div>
  );
}
