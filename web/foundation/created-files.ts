// The vault files made in this app, newest first, so the Files surface and the
// notes can mark them and offer to open them in Files. One list for every
// organisation, kept in local storage; loaded once at page start.

import { signal } from '@preact/signals';
import { navigate } from './routing';
import { readStoredArray, writeStoredJson } from './stored-json';

export const CREATED_FILES_KEY = 'lyrvan.created-files';
export const CREATED_FILES_LIMIT = 200;

function bare(path: string): string {
  return String(path ?? '').replace(/^\/+/, '');
}

function loadCreated(): string[] {
  return readStoredArray(CREATED_FILES_KEY)
    .slice(0, CREATED_FILES_LIMIT)
    .filter((p): p is string => typeof p === 'string' && bare(p) !== '')
    .map(bare);
}

/** Vault paths created in this app, newest first, without leading "/". */
export const createdFiles = signal<string[]>(loadCreated());

/** Records a path at the front of the list (moving it there when listed). */
export function markCreated(path: string): void {
  const p = bare(path);
  if (!p) return;
  const next = [p, ...createdFiles.peek().filter((x) => x !== p)].slice(0, CREATED_FILES_LIMIT);
  createdFiles.value = next;
  writeStoredJson(CREATED_FILES_KEY, next);
}

/** True when the path (leading slashes ignored) was created in this app; views that call it follow the list. */
export function isCreated(path: string): boolean {
  return createdFiles.value.includes(bare(path));
}

/** Shows the Files surface at a vault path. */
export function openInFiles(path: string): void {
  navigate('/files?path=' + encodeURIComponent(bare(path)));
}
