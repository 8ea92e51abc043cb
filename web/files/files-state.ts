// The Files surface's state and what it does with the service: the folder
// shown, its listing (only the newest answer counts), the rows in table order,
// the selection, opening rows and deleting paths. Kept at module level, so
// leaving the surface and coming back keeps the folder, search and selection.

import { computed, effect, signal, untracked } from '@preact/signals';
import { apiDelete, apiGet } from '../foundation/api';
import { orgQuery } from '../foundation/active-org';
import { createdFiles } from '../foundation/created-files';
import { endpoints } from '../foundation/endpoints';
import { newestOnly } from '../foundation/newest-only';
import { registerModuleReset } from '../foundation/module-reset';
import { openDocument } from '../foundation/open-requests';
import { currentRoute, queryOf } from '../foundation/routing';
import { isSafeVaultPath } from '../foundation/safe-paths';
import { forgetVaultPaths, searchVaultFiles, vaultNodesOf, vaultTreeUrl } from '../foundation/vault-index';
import {
  DEFAULT_SORT,
  EMPTY_SELECTION,
  deleteQuestion,
  deletedToast,
  isUnder,
  normalisePath,
  parentOf,
  rowsFromCreated,
  rowsFromNodes,
  sortRows,
  type FileRow,
  type Selection,
  type SortOrder,
} from './files-model';

/** The folder shown; "" is the vault root. */
export const folder = signal('');
/** The folder's entries; null while they load. */
export const entries = signal<FileRow[] | null>(null);
export const loadFailed = signal(false);
export const reloads = signal(0);
export const searchText = signal('');
/** The files made in this app in place of the folder. */
export const recentMode = signal(false);
export const sortOrder = signal<SortOrder>(DEFAULT_SORT);
export const selection = signal<Selection>(EMPTY_SELECTION);
/**
 * How long the preview waits before it loads: a moment after a move by key,
 * so holding j or an arrow down a folder asks the service for the file the
 * user stops on, not for every file passed on the way.
 */
export const previewSettleMs = signal(0);
export const KEY_MOVE_SETTLE_MS = 150;
/** Paths that listings named as folders, so a selected folder never previews. */
export const knownFolders = signal<ReadonlySet<string>>(new Set());
/** The surface's own toast. */
export const filesToast = signal('');
/** Paths a deletion removed; the folder tree drops them. */
export const deletedPaths = signal<readonly string[]>([]);

export const TOAST_MS = 1800;

/** The last route "path" acted on; kept across visits, so coming back does not open it again. */
let routePathTaken = '';

const listing = newestOnly();
let listingAbort: AbortController | null = null;
let toastTimer: ReturnType<typeof setTimeout> | null = null;

/** The rows shown, in table order: vault-wide name matches, the created files, or the folder's entries. */
export const shownRows = computed<FileRow[]>(() => {
  const q = searchText.value;
  let rows: FileRow[];
  if (q.trim()) rows = rowsFromNodes(searchVaultFiles(q), true);
  else if (recentMode.value) rows = rowsFromCreated(createdFiles.value);
  else rows = entries.value ?? [];
  return sortRows(rows, sortOrder.value);
});

export const shownPaths = computed(() => shownRows.value.map((r) => r.path));

/** What the main area shows besides rows. */
export const listMode = computed<'search' | 'recent' | 'folder'>(() =>
  searchText.value.trim() ? 'search' : recentMode.value ? 'recent' : 'folder',
);

/** The single selected file the preview shows, or null. */
export const previewPath = computed<string | null>(() => {
  const paths = selection.value.paths;
  if (paths.size !== 1) return null;
  const [only] = paths;
  if (knownFolders.value.has(only)) return null;
  const row = shownRows.value.find((r) => r.path === only);
  return row?.is_dir ? null : only;
});

/** Whether the preview pane shows: the surface lays out its panes by this alone. */
export const previewShown = computed(() => previewPath.value !== null);

function noteFolders(rows: readonly FileRow[]): void {
  const dirs = rows.filter((r) => r.is_dir && !knownFolders.peek().has(r.path));
  if (dirs.length === 0) return;
  const next = new Set(knownFolders.peek());
  for (const d of dirs) next.add(d.path);
  knownFolders.value = next;
}

registerModuleReset(() => {
  if (toastTimer) clearTimeout(toastTimer);
  toastTimer = null;
  filesToast.value = '';
});

export function showToast(text: string): void {
  filesToast.value = text;
  if (toastTimer) clearTimeout(toastTimer);
  toastTimer = setTimeout(() => {
    toastTimer = null;
    filesToast.value = '';
  }, TOAST_MS);
}

/** Lists a folder (an answer without a node list is an empty folder); a failure rejects. Used by the table and the folder tree. */
export async function listFolderRows(prefix: string, signal?: AbortSignal): Promise<FileRow[]> {
  const answer = await apiGet<unknown>(vaultTreeUrl(prefix), signal ? { signal } : undefined);
  const rows = rowsFromNodes(vaultNodesOf(answer) ?? []);
  noteFolders(rows);
  return rows;
}

async function loadListing(prefix: string): Promise<void> {
  listingAbort?.abort();
  const abort = new AbortController();
  listingAbort = abort;
  const ticket = listing.begin();
  entries.value = null;
  loadFailed.value = false;
  try {
    const rows = await listFolderRows(prefix, abort.signal);
    if (ticket.current()) entries.value = rows;
  } catch {
    if (!ticket.current()) return;
    entries.value = [];
    loadFailed.value = true;
  }
}

/** Shows a folder, leaving the recent mode and the search. */
export function showFolder(path: string): void {
  folder.value = normalisePath(path);
  recentMode.value = false;
  searchText.value = '';
}

export function showRecent(): void {
  recentMode.value = true;
  searchText.value = '';
}

export function reload(): void {
  reloads.value++;
}

/** Opens a row: a folder is shown, a file goes to the viewer. */
export function openRow(row: Pick<FileRow, 'path' | 'is_dir'>): void {
  if (row.is_dir) showFolder(row.path);
  else openDocument(row.path);
}

/** Takes the route's "path" once per value: opens it, shows its folder and selects it alone. */
export function takeRoutePath(route: string): void {
  const raw = queryOf(route).get('path');
  const path = normalisePath(raw ?? '');
  if (!path || path === routePathTaken) return;
  routePathTaken = path;
  if (!isSafeVaultPath(path)) return;
  openDocument(path);
  showFolder(parentOf(path));
  previewSettleMs.value = 0;
  selection.value = { paths: new Set([path]), anchor: path };
}

/** Asks before a deletion; a dialog that answers with a promise is awaited, and only a plain yes counts. */
export async function askYes(question: string): Promise<boolean> {
  try {
    return (await Promise.resolve(window.confirm(question))) === true;
  } catch {
    return false;
  }
}

/** Takes deleted paths out of the rows, the selection and the vault index. */
function dropDeleted(gone: readonly string[]): void {
  if (gone.length === 0) return;
  const hit = (p: string) => gone.some((g) => isUnder(p, g));
  const list = entries.peek();
  if (list) entries.value = list.filter((r) => !hit(r.path));
  const sel = selection.peek();
  const paths = new Set([...sel.paths].filter((p) => !hit(p)));
  selection.value = { paths, anchor: sel.anchor !== null && hit(sel.anchor) ? null : sel.anchor };
  forgetVaultPaths(gone);
  deletedPaths.value = [...deletedPaths.peek(), ...gone];
}

let deleting = false;

/**
 * Deletes paths one after another, in the order given, after a yes. All
 * deleted: a toast, an empty selection and a reload. At the first failure:
 * "Delete failed"; what was deleted before it leaves the rows and the
 * selection, and the listing is not reloaded.
 */
export async function deletePaths(paths: readonly string[], confirm: (q: string) => Promise<boolean> = askYes): Promise<void> {
  if (paths.length === 0 || deleting) return;
  deleting = true;
  try {
    if (!(await confirm(deleteQuestion(paths)))) return;
    const done: string[] = [];
    for (const path of paths) {
      // A file inside a folder deleted just before went with it.
      if (done.some((g) => isUnder(path, g))) continue;
      try {
        await apiDelete(`${endpoints.vaultFile}?path=${encodeURIComponent(path)}`);
        done.push(path);
      } catch {
        dropDeleted(done);
        showToast('Delete failed');
        return;
      }
    }
    forgetVaultPaths(done);
    deletedPaths.value = [...deletedPaths.peek(), ...done];
    selection.value = EMPTY_SELECTION;
    showToast(deletedToast(paths.length));
    reload();
  } finally {
    deleting = false;
  }
}

/**
 * Starts what the mounted surface follows: the route's "path" and the
 * folder's listing (on every change of folder or reload counter, and when
 * the recent mode is left). Answers the clean-up.
 */
export function mountFiles(): () => void {
  const stopRoute = effect(() => {
    const route = currentRoute.value;
    untracked(() => takeRoutePath(route));
  });
  const stopListing = effect(() => {
    const prefix = folder.value;
    void reloads.value;
    if (recentMode.value) return;
    untracked(() => void loadListing(prefix));
  });
  return () => {
    stopRoute();
    stopListing();
    listing.invalidate();
    listingAbort?.abort();
    listingAbort = null;
    if (toastTimer) clearTimeout(toastTimer);
    toastTimer = null;
    filesToast.value = '';
  };
}
