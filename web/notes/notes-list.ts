// What the Notes surface lists and how it reads its route: the notes of a
// folder listing or of a tag, filtered and sorted; the next note for j and k;
// a tag's label; a size in words; the note path a route names.

import type { VaultNode } from '../foundation/vault-index';
import { queryOf } from '../foundation/routing';
import { isSafeVaultPath } from '../foundation/safe-paths';
import { NOTES_FOLDER, noteName, type NoteGraphEntry } from './note-graph';
import { tagDisplay } from './tag-chips';

/** What the middle pane shows. */
export type NoteSelection = { kind: 'folder'; prefix: string } | { kind: 'tag'; tag: string };

export type NoteSort = 'name' | 'size';

/** One row of the note list. */
export interface ListedNote {
  path: string;
  /** The file name, ".md" included. */
  name: string;
  size?: number;
}

const collator = new Intl.Collator();

export function isListedNoteFile(name: string): boolean {
  const lower = name.toLowerCase();
  return lower.endsWith('.md') && !lower.endsWith('-transcript.md');
}

/** A folder's own note files (no folders, no transcripts), in the listing's order. */
export function notesOfListing(nodes: readonly VaultNode[]): ListedNote[] {
  const out: ListedNote[] = [];
  for (const node of nodes) {
    if (node.is_dir || !isListedNoteFile(node.name)) continue;
    out.push(node.size === undefined ? { path: node.path, name: node.name } : { path: node.path, name: node.name, size: node.size });
  }
  return out;
}

/** A tag's notes, as rows without a size. */
export function notesOfTag(entries: readonly NoteGraphEntry[]): ListedNote[] {
  return entries.map((e) => ({ path: e.path, name: e.name + '.md' }));
}

/** The rows shown: those whose name holds the filter (trimmed, case ignored), by name or by size, largest first. */
export function notesShown(notes: readonly ListedNote[], filter: string, sort: NoteSort): ListedNote[] {
  const q = filter.trim().toLowerCase();
  const kept = q ? notes.filter((n) => n.name.toLowerCase().includes(q)) : notes.slice();
  // Array sort is stable, so equal sizes keep their order.
  if (sort === 'size') return kept.sort((a, b) => (b.size ?? 0) - (a.size ?? 0));
  return kept.sort((a, b) => collator.compare(a.name, b.name));
}

/** The note j or k opens: the first when the open one is not shown, else its neighbour, held within the list. */
export function neighbourNote(shown: readonly ListedNote[], openPath: string, key: 'j' | 'k'): string | null {
  if (shown.length === 0) return null;
  const at = shown.findIndex((n) => n.path === openPath);
  if (at < 0) return shown[0].path;
  const next = Math.min(shown.length - 1, Math.max(0, at + (key === 'j' ? 1 : -1)));
  return shown[next].path;
}

/** An entity tag by its name with blanks for hyphens; any other tag as "#tag". */
export function tagLabel(tag: string): string {
  return tagDisplay(tag).label;
}

/** The tags holding the search text (trimmed, case ignored). */
export function tagsMatching<T extends { tag: string }>(tags: readonly T[], search: string): T[] {
  const q = search.trim().toLowerCase();
  return q ? tags.filter((t) => t.tag.toLowerCase().includes(q)) : tags.slice();
}

/** A byte count in words: "" when unknown, then B, KB and MB with one decimal. */
export function humanSize(bytes: number | undefined | null): string {
  if (typeof bytes !== 'number' || !Number.isFinite(bytes)) return '';
  if (bytes < 1024) return `${bytes} B`;
  if (bytes < 1048576) return `${(bytes / 1024).toFixed(1)} KB`;
  return `${(bytes / 1048576).toFixed(1)} MB`;
}

export function trimSlashes(text: string): string {
  return text.replace(/^\/+|\/+$/g, '');
}

/** The route's "path" query with slashes at its ends dropped; "" when there is none. */
export function routePathOf(route: string): string {
  return trimSlashes(queryOf(route).get('path') ?? '');
}

/** The folder a route's note sits in: the part before its last "/", else "notes". */
export function folderOfPath(path: string): string {
  const slash = path.lastIndexOf('/');
  return slash > 0 ? path.slice(0, slash) : NOTES_FOLDER;
}

/** A route path the surface may open: a usable vault path. */
export function openableRoutePath(path: string): boolean {
  return isSafeVaultPath(path);
}

export function sameSelection(a: NoteSelection, b: NoteSelection): boolean {
  return a.kind === b.kind && (a.kind === 'folder' ? a.prefix === (b as { prefix: string }).prefix : a.tag === (b as { tag: string }).tag);
}

export { noteName };
