// The command palette's state: registered commands, the query, the highlighted
// row and the open crumbs, and the rows derived from them (the search row,
// ranked commands and matching vault files).
import { batch, computed, signal } from '@preact/signals';
import { pushContext } from '../foundation/context-trail';
import { openDocument } from '../foundation/open-requests';
import { navigate } from '../foundation/routing';
import { indexVault, searchVaultFiles } from '../foundation/vault-index';
import { projectScope } from '../foundation/work-scope';
import { rankCommands } from './palette-ranking';

export interface PaletteCommand {
  /** Unique key; registering the same id again replaces the command in place. */
  id: string;
  title: string;
  kind: 'nav' | 'action';
  group: string;
  run: () => void | Promise<void>;
  aliases?: string[];
  hint?: string;
  /** Makes the command open a nested list instead of running. */
  children?: () => PaletteCommand[];
}

export interface PaletteFile {
  path: string;
  name: string;
}

export type PaletteRow =
  | { type: 'search'; q: string }
  | { type: 'cmd'; command: PaletteCommand; score: number }
  | { type: 'file'; file: PaletteFile };

export const FILE_HITS_LIMIT = 8;

export const paletteCommands = signal<readonly PaletteCommand[]>([]);
export const paletteOpen = signal(false);
export const paletteQuery = signal('');
export const paletteActive = signal(0);
export const paletteCrumbs = signal<readonly PaletteCommand[]>([]);

let focusBefore: Element | null = null;

/** Merges commands by id: known ids keep their place, new ones are appended; nothing is removed. */
export function registerCommands(commands: readonly PaletteCommand[]): void {
  const next = [...paletteCommands.peek()];
  const at = new Map(next.map((c, i) => [c.id, i]));
  for (const command of commands) {
    const i = at.get(command.id);
    if (i === undefined) {
      at.set(command.id, next.length);
      next.push(command);
    } else {
      next[i] = command;
    }
  }
  paletteCommands.value = next;
}

export const currentCommands = computed<readonly PaletteCommand[]>(() => {
  const crumbs = paletteCrumbs.value;
  const inner = crumbs[crumbs.length - 1];
  return inner?.children ? inner.children() : paletteCommands.value;
});

export const commandHits = computed(() => rankCommands(paletteQuery.value, currentCommands.value));

/** Vault files whose name or path holds the query, within the focused project, at most eight. */
export function matchingFiles(query: string, project: string): PaletteFile[] {
  const q = query.trim();
  if (q.length < 2) return [];
  let files: readonly PaletteFile[] = searchVaultFiles(q);
  if (project) {
    const top = `projects/${project}/`;
    const inner = `/${project}/`;
    files = files.filter((f) => f.path.startsWith(top) || f.path.includes(inner));
  }
  return files.slice(0, FILE_HITS_LIMIT).map((f) => ({ path: f.path, name: f.name }));
}

export const fileHits = computed<PaletteFile[]>(() =>
  paletteCrumbs.value.length ? [] : matchingFiles(paletteQuery.value, projectScope.value),
);

export const paletteRows = computed<PaletteRow[]>(() => {
  const q = paletteQuery.value.trim();
  const rows: PaletteRow[] = [];
  if (q && paletteCrumbs.value.length === 0) rows.push({ type: 'search', q });
  for (const hit of commandHits.value) rows.push({ type: 'cmd', command: hit.command, score: hit.score });
  for (const file of fileHits.value) rows.push({ type: 'file', file });
  return rows;
});

export function openPalette(): void {
  focusBefore = typeof document === 'undefined' ? null : document.activeElement;
  batch(() => {
    paletteQuery.value = '';
    paletteActive.value = 0;
    paletteCrumbs.value = [];
    paletteOpen.value = true;
  });
  void indexVault();
}

export function closePalette(): void {
  paletteOpen.value = false;
  const el = focusBefore as HTMLElement | null;
  focusBefore = null;
  if (el && el.isConnected && typeof el.focus === 'function') el.focus();
}

export function togglePalette(): void {
  if (paletteOpen.peek()) closePalette();
  else openPalette();
}

/** Typing: a new query highlights the first row again. */
export function setPaletteQuery(q: string): void {
  batch(() => {
    paletteQuery.value = q;
    paletteActive.value = 0;
  });
  void indexVault();
}

export function moveHighlight(delta: 1 | -1): void {
  const last = paletteRows.peek().length - 1;
  paletteActive.value = Math.max(0, Math.min(last, paletteActive.peek() + delta));
}

/** Folder of a vault path for the file row's hint, cut from the left past 42 characters. */
export function folderHint(path: string): string {
  const folder = path.split('/').filter(Boolean).slice(0, -1).join('/');
  return folder.length > 42 ? '…' + folder.slice(-41) : folder;
}

export async function activateRow(row: PaletteRow | undefined): Promise<void> {
  if (!row) return;
  if (row.type === 'search') {
    closePalette();
    navigate('/search?q=' + encodeURIComponent(row.q));
  } else if (row.type === 'file') {
    closePalette();
    pushContext(row.file.path, 'search', row.file.name);
    openDocument(row.file.path);
  } else if (row.command.children) {
    batch(() => {
      paletteCrumbs.value = [...paletteCrumbs.peek(), row.command];
      paletteQuery.value = '';
      paletteActive.value = 0;
    });
  } else {
    closePalette();
    await row.command.run();
  }
}

/** Keys of the palette's input; answers true when the key was the palette's. */
export function paletteKey(e: Pick<KeyboardEvent, 'key' | 'ctrlKey' | 'metaKey' | 'altKey'>): boolean {
  const ctrlOnly = e.ctrlKey && !e.metaKey && !e.altKey;
  if (e.key === 'ArrowDown' || (ctrlOnly && e.key.toLowerCase() === 'n')) {
    moveHighlight(1);
    return true;
  }
  if (e.key === 'ArrowUp' || (ctrlOnly && e.key.toLowerCase() === 'p')) {
    moveHighlight(-1);
    return true;
  }
  if (e.key === 'Enter') {
    void activateRow(paletteRows.peek()[paletteActive.peek()]);
    return true;
  }
  if (e.key === 'Escape') {
    closePalette();
    return true;
  }
  if (e.key === 'Backspace' && paletteQuery.peek() === '' && paletteCrumbs.peek().length > 0) {
    batch(() => {
      paletteCrumbs.value = paletteCrumbs.peek().slice(0, -1);
      paletteActive.value = 0;
    });
    return true;
  }
  return false;
}

/** Ctrl+K or Cmd+K toggles the palette from anywhere; answers the function that stops listening. */
export function installPaletteShortcut(target: Pick<Window, 'addEventListener' | 'removeEventListener'> = window): () => void {
  const onKey = (e: KeyboardEvent) => {
    if ((e.ctrlKey || e.metaKey) && typeof e.key === 'string' && e.key.toLowerCase() === 'k') {
      e.preventDefault();
      togglePalette();
    }
  };
  target.addEventListener('keydown', onKey as EventListener);
  return () => target.removeEventListener('keydown', onKey as EventListener);
}
