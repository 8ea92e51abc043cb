// The Lists surface: a library of the vault's typed lists and an editor for
// one of them. The route's "id" opens a list once per new value; opening one
// from the library and going back leave the route as it is.
import { useLayoutEffect, useRef, useState } from 'preact/hooks';
import { ApiError, apiGet, apiGetRaw, apiPut, DEFAULT_PUT_CONTENT_TYPE } from '../foundation/api';
import { getActiveOrg } from '../foundation/active-org';
import { createdFiles, markCreated } from '../foundation/created-files';
import { endpoints } from '../foundation/endpoints';
import { Icon } from '../foundation/icons';
import { newestOnly } from '../foundation/newest-only';
import { currentRoute, queryOf } from '../foundation/routing';
import { useSurfaceRoom } from '../workspace/surface-room';
import { ListEditor } from './list-editor';
import { candidatePath, formatListSize } from './list-grid';
import { listPath, listSlug, newLibraryList, serializeTypedList } from './typed-list';

export interface ListSummary {
  path: string;
  name: string;
  id: string;
  size?: number;
}

// Enough room for every sensible run of same-titled lists; past it creation reports a failure.
const MAX_CREATE_ATTEMPTS = 100;

const fileUrl = (path: string) => `${endpoints.vaultFile}?path=${encodeURIComponent(path)}`;

/**
 * Creates the library's default list for a title at the first free path:
 * an existing file is never overwritten.
 */
export async function createList(title: string, org: string): Promise<string> {
  const slug = listSlug(title);
  for (let attempt = 1; attempt <= MAX_CREATE_ATTEMPTS; attempt++) {
    const path = candidatePath(slug, attempt);
    try {
      await apiGetRaw(fileUrl(path), { org });
      continue; // taken
    } catch (error) {
      if (!(error instanceof ApiError && error.status === 404)) throw error;
    }
    await apiPut(fileUrl(path), serializeTypedList(newLibraryList(title)), DEFAULT_PUT_CONTENT_TYPE, undefined, { org });
    return path;
  }
  throw new Error(`every name for ${listPath(slug)} is taken`);
}

export function ListLibrary({ open }: { open: (path: string, title: string) => void }) {
  const [lists, setLists] = useState<ListSummary[] | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [creating, setCreating] = useState(false);
  const loads = useRef(newestOnly());
  const alive = useRef(true);
  const created = createdFiles.value;

  const load = () => {
    setError(null);
    setLists(null);
    void loads.current
      .run(() => apiGet<{ lists?: ListSummary[] } | null>(endpoints.lists))
      .then(
        (r) => {
          if (r.current) setLists(Array.isArray(r.value?.lists) ? r.value!.lists : []);
        },
        (e: unknown) => setError(String(e)),
      );
  };
  // Sent as the library draws, not a frame later.
  useLayoutEffect(() => {
    load();
    return () => {
      alive.current = false;
      loads.current.invalidate();
    };
  }, []);

  const create = async () => {
    const answer = window.prompt('New list title');
    const title = (answer ?? '').trim();
    if (!title) return;
    setCreating(true);
    try {
      const path = await createList(title, getActiveOrg());
      markCreated(path);
      if (alive.current) open(path, title);
    } catch (e) {
      if (alive.current) {
        loads.current.invalidate();
        setError('Could not create list: ' + String(e));
      }
    } finally {
      if (alive.current) setCreating(false);
    }
  };

  const newButton = (
    <button type="button" class="ls3-btn ls3-btn--primary" disabled={creating} onClick={create}>
      <Icon name="plus" size={14} glow={false} /> New list
    </button>
  );

  let body;
  if (error !== null) {
    body = (
      <div class="ls3-state ls3-state--error" role="alert">
        <Icon name="alert" size={28} />
        <h2>Couldn't load your lists</h2>
        <p class="ls3-errtext">{error}</p>
        <button type="button" class="ls3-btn" onClick={load}>
          Try again
        </button>
      </div>
    );
  } else if (lists === null) {
    body = (
      <div class="ls3-cards" aria-busy="true">
        {[0, 1, 2, 3].map((i) => (
          <div key={i} class="ls3-skel ls3-skel--card" />
        ))}
      </div>
    );
  } else if (lists.length === 0) {
    body = (
      <div class="ls3-state ls3-empty">
        <Icon name="table" size={32} />
        <h2>No lists yet</h2>
        <p>A list is a spreadsheet that lives in your vault. Track anything — tasks, expenses, contacts.</p>
        {newButton}
      </div>
    );
  } else {
    body = (
      <div class="ls3-cards">
        {lists.map((l) => (
          <button key={l.path} type="button" class="ls3-libcard" onClick={() => open(l.path, l.name ?? '')}>
            <span class="ls3-libcard-name">
              <Icon name="table" size={16} glow={false} />
              <span>{l.name || l.id}</span>
              {created.includes(l.path) && <span class="fl3-createdtag">new</span>}
            </span>
            <span class="ls3-libcard-meta">{typeof l.size === 'number' ? formatListSize(l.size) : l.path}</span>
          </button>
        ))}
      </div>
    );
  }

  return (
    <div class="ls3-library">
      <div class="ls3-libhead">
        <h1>Lists</h1>
        {newButton}
      </div>
      <p class="ls3-lede">Typed, spreadsheet-grade lists that live in your vault as markdown.</p>
      {body}
    </div>
  );
}

interface Opened {
  path: string;
  title: string;
  key: number;
}

export function ListsSurface() {
  // No side panes: the library or the list is the main content.
  const room = useSurfaceRoom([]);
  const id = (queryOf(currentRoute.value).get('id') ?? '').trim();
  const lastId = useRef('');
  const [opened, setOpened] = useState<Opened>({ path: '', title: '', key: 0 });
  let shown = opened;
  if (id && id !== lastId.current) {
    lastId.current = id;
    shown = { path: listPath(id), title: '', key: opened.key + 1 };
    setOpened(shown);
  }
  return (
    <div class="surface ls3-surface" data-surface="Lists" {...room.main}>
      {shown.path ? (
        <ListEditor
          key={shown.key}
          path={shown.path}
          fallbackTitle={shown.title}
          back={() => setOpened((o) => ({ path: '', title: '', key: o.key + 1 }))}
        />
      ) : (
        <ListLibrary key={shown.key} open={(path, title) => setOpened((o) => ({ path, title, key: o.key + 1 }))} />
      )}
    </div>
  );
}
