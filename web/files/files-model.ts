// What the Files surface computes without a screen: vault paths and names,
// the preview kind, icon and labels of a row, sizes, the sorted row order, and
// selection and keyboard movement over that order.

import type { IconName } from '../foundation/icons';
import type { VaultNode } from '../foundation/vault-index';

/** One row of the table: a folder entry, a search hit or a file made in this app. */
export interface FileRow {
  /** Normalised: no leading or trailing "/". */
  path: string;
  name: string;
  is_dir: boolean;
  size?: number;
}

export type SortColumn = 'name' | 'type' | 'modified' | 'size';
export interface SortOrder {
  col: SortColumn;
  dir: 1 | -1;
}
export const DEFAULT_SORT: SortOrder = { col: 'name', dir: 1 };

export type FileKind = 'md' | 'image' | 'pdf' | 'audio' | 'text' | 'unknown';

/** Longest text a preview shows. */
export const PREVIEW_CHARS = 20_000;

export function normalisePath(path: string): string {
  return String(path ?? '').replace(/^\/+|\/+$/g, '');
}

/** The last segment of a path. */
export function nameOf(path: string): string {
  const p = normalisePath(path);
  return p.slice(p.lastIndexOf('/') + 1);
}

/** The folder that holds a path; the vault root ("") when it has no "/". */
export function parentOf(path: string): string {
  const p = normalisePath(path);
  const at = p.lastIndexOf('/');
  return at === -1 ? '' : p.slice(0, at);
}

/** The text after the last "." of a name, lower-cased; "" without a dot. */
export function extensionOf(name: string): string {
  const at = name.lastIndexOf('.');
  return at === -1 ? '' : name.slice(at + 1).toLowerCase();
}

const KINDS: Record<string, FileKind> = {};
const kindOf = (kind: FileKind, exts: string) => exts.split(' ').forEach((e) => (KINDS[e] = kind));
kindOf('md', 'md markdown');
kindOf('image', 'png jpg jpeg gif webp svg bmp');
kindOf('pdf', 'pdf');
kindOf('audio', 'mp3 wav m4a ogg aac');
kindOf('text', 'json txt csv log yaml yml toml ini js ts tsx jsx go py rb rs java c h cpp css html xml sh sql env conf');

/** How a file previews, by the extension of its name. */
export function fileKind(name: string): FileKind {
  const ext = extensionOf(nameOf(name));
  return Object.prototype.hasOwnProperty.call(KINDS, ext) ? KINDS[ext] : 'unknown';
}

const KIND_ICONS: Record<FileKind, IconName> = {
  md: 'file', image: 'image', pdf: 'book', audio: 'speaker', text: 'file', unknown: 'file',
};

/** The icon of a file kind. */
export function kindIcon(kind: FileKind): IconName {
  return KIND_ICONS[kind];
}

/** The icon of a row: a folder, or by the file's kind ("table" for a csv file). */
export function rowIcon(row: Pick<FileRow, 'name' | 'is_dir'>): IconName {
  if (row.is_dir) return 'folder';
  if (extensionOf(row.name) === 'csv') return 'table';
  return kindIcon(fileKind(row.name));
}

/** The Type column: "Folder", the extension in upper case, or "File". */
export function typeLabel(row: Pick<FileRow, 'name' | 'is_dir'>): string {
  if (row.is_dir) return 'Folder';
  const ext = extensionOf(row.name);
  return ext ? ext.toUpperCase() : 'File';
}

/** The Size column. */
export function formatSize(row: Pick<FileRow, 'is_dir' | 'size'>): string {
  if (row.is_dir) return '';
  const size = row.size;
  if (size === undefined) return '—';
  if (size < 1024) return `${size} B`;
  if (size < 1024 * 1024) return `${(size / 1024).toFixed(1)} KB`;
  return `${(size / (1024 * 1024)).toFixed(1)} MB`;
}

/**
 * Checked vault entries (a folder's listing, or index hits with `filesOnly`)
 * as rows: paths normalised, the vault root itself and unusable sizes dropped.
 */
export function rowsFromNodes(nodes: readonly VaultNode[], filesOnly = false): FileRow[] {
  const rows: FileRow[] = [];
  for (const n of nodes) {
    if (filesOnly && n.is_dir) continue;
    const row = rowOfNode(n);
    if (row) rows.push(row);
  }
  return rows;
}

// One row object per node, so a list drawn again for the next keystroke of a
// search hands the table the same rows and it redraws only the changed ones.
const nodeRows = new WeakMap<VaultNode, FileRow | null>();

function rowOfNode(n: VaultNode): FileRow | null {
  const known = nodeRows.get(n);
  if (known !== undefined) return known;
  const path = normalisePath(n.path);
  let row: FileRow | null = null;
  if (path) {
    row = { path, name: n.name || nameOf(path), is_dir: n.is_dir };
    if (typeof n.size === 'number' && Number.isFinite(n.size)) row.size = n.size;
  }
  nodeRows.set(n, row);
  return row;
}

/** The files made in this app as rows: paths that do not end with "/". */
export function rowsFromCreated(paths: readonly string[]): FileRow[] {
  const rows: FileRow[] = [];
  for (const p of paths) {
    if (p.endsWith('/')) continue;
    const path = normalisePath(p);
    if (path) rows.push({ path, name: nameOf(path), is_dir: false });
  }
  return rows;
}

const collator = new Intl.Collator();

/**
 * Rows in table order: folders before files; within each, the sort column
 * ("modified" holds every row equal), ties by name; `dir` -1 reverses both the
 * column and the tie-break. Labels are computed once per row, not per compare.
 */
export function sortRows(rows: readonly FileRow[], sort: SortOrder, compare: (a: string, b: string) => number = collator.compare): FileRow[] {
  const keyed = rows.map((row) => ({ row, type: sort.col === 'type' ? typeLabel(row) : '' }));
  const dir = sort.dir;
  keyed.sort((a, b) => {
    if (a.row.is_dir !== b.row.is_dir) return a.row.is_dir ? -1 : 1;
    let c = 0;
    if (sort.col === 'size') c = (a.row.size ?? 0) - (b.row.size ?? 0);
    else if (sort.col === 'type') c = compare(a.type, b.type);
    if (c === 0) c = compare(a.row.name, b.row.name);
    return c * dir;
  });
  return keyed.map((k) => k.row);
}

/** The order after a header click: the sorted column turns around, another starts ascending. */
export function nextSort(sort: SortOrder, col: SortColumn): SortOrder {
  return sort.col === col ? { col, dir: sort.dir === 1 ? -1 : 1 } : { col, dir: 1 };
}

export interface Selection {
  /** Selected paths in the order they were selected. */
  paths: ReadonlySet<string>;
  anchor: string | null;
}

export const EMPTY_SELECTION: Selection = { paths: new Set(), anchor: null };

/**
 * A row click over the current row order: Shift adds the run from the anchor
 * to the clicked row (a Shift-click whose anchor is not among the rows acts as
 * a plain click); Ctrl or Meta toggles the row; otherwise the row alone.
 */
export function clickSelect(
  sel: Selection,
  order: readonly string[],
  clicked: string,
  mods: { shift?: boolean; toggle?: boolean },
): Selection {
  if (mods.shift && sel.anchor !== null) {
    const from = order.indexOf(sel.anchor);
    const to = order.indexOf(clicked);
    if (from !== -1 && to !== -1) {
      const paths = new Set(sel.paths);
      const [lo, hi] = from <= to ? [from, to] : [to, from];
      for (let i = lo; i <= hi; i++) paths.add(order[i]);
      return { paths, anchor: sel.anchor };
    }
  }
  if (mods.toggle) {
    const paths = new Set(sel.paths);
    if (paths.has(clicked)) paths.delete(clicked);
    else paths.add(clicked);
    return { paths, anchor: clicked };
  }
  return { paths: new Set([clicked]), anchor: clicked };
}

/** The row a move by `delta` lands on: the anchor's row plus `delta`, clamped; the first row without an anchor in the list. */
export function moveTarget(order: readonly string[], anchor: string | null, delta: number): number {
  if (order.length === 0) return -1;
  const at = anchor === null ? -1 : order.indexOf(anchor);
  if (at === -1) return 0;
  return Math.max(0, Math.min(order.length - 1, at + delta));
}

/** Which way a key moves the selection (down 1, up -1), or 0 for any other key. */
export function moveKey(key: string): -1 | 0 | 1 {
  if (key === 'j' || key === 'J' || key === 'ArrowDown') return 1;
  if (key === 'k' || key === 'K' || key === 'ArrowUp') return -1;
  return 0;
}

/** Breadcrumbs of a folder: "Vault", then each segment, each with the folder it leads to. */
export function breadcrumbs(folder: string): Array<{ label: string; path: string }> {
  const crumbs = [{ label: 'Vault', path: '' }];
  const parts = normalisePath(folder).split('/').filter(Boolean);
  parts.forEach((label, i) => crumbs.push({ label, path: parts.slice(0, i + 1).join('/') }));
  return crumbs;
}

/** The question before a deletion. */
export function deleteQuestion(paths: readonly string[]): string {
  return paths.length === 1 ? `Delete ${nameOf(paths[0])}?` : `Delete ${paths.length} items?`;
}

/** The toast after every path was deleted. */
export function deletedToast(count: number): string {
  return count === 1 ? 'Deleted' : `Deleted ${count} items`;
}

/** True when `path` is `gone` or lies inside the folder `gone`. */
export function isUnder(path: string, gone: string): boolean {
  return path === gone || path.startsWith(gone + '/');
}

/** The first `PREVIEW_CHARS` characters of a text, never ending on half a surrogate pair. */
export function previewText(text: string): string {
  if (text.length <= PREVIEW_CHARS) return text;
  const code = text.charCodeAt(PREVIEW_CHARS - 1);
  const end = code >= 0xd800 && code <= 0xdbff ? PREVIEW_CHARS - 1 : PREVIEW_CHARS;
  return text.slice(0, end);
}

/** The preview's text for a kind it cannot show inline. */
export function noPreviewText(name: string): string {
  return `No inline preview for .${extensionOf(name) || '?'} files. Open in the viewer for the full document.`;
}

/** Pane widths kept in local storage. */
export const TREE_WIDTH = { key: 'lyrvan.d.files.left', fallback: 250, min: 170, max: 420 } as const;
export const PREVIEW_WIDTH = { key: 'lyrvan.d.files.prev', fallback: 340, min: 240, max: 620 } as const;
