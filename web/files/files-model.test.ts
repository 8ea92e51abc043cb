import { describe, expect, it } from 'vitest';
import {
  breadcrumbs,
  clickSelect,
  deleteQuestion,
  deletedToast,
  extensionOf,
  fileKind,
  formatSize,
  moveKey,
  moveTarget,
  nameOf,
  nextSort,
  noPreviewText,
  normalisePath,
  parentOf,
  previewText,
  rowIcon,
  rowsFromCreated,
  rowsFromNodes,
  sortRows,
  typeLabel,
  type FileRow,
  type Selection,
} from './files-model';
import { vaultNodesOf } from '../foundation/vault-index';

describe('paths', () => {
  it.each([
    // path, normalised, name, parent
    ['/notes/a.md/', 'notes/a.md', 'a.md', 'notes'],
    ['a.md', 'a.md', 'a.md', ''],
    ['//deep/er/x', 'deep/er/x', 'x', 'deep/er'],
    ['/', '', '', ''],
  ])('%s → %s, name %s, parent %s', (path, norm, name, parent) => {
    expect([normalisePath(path), nameOf(path), parentOf(path)]).toEqual([norm, name, parent]);
  });

  it.each([
    ['Report.PDF', 'pdf'],
    ['archive.tar.gz', 'gz'],
    ['Makefile', ''],
    ['.env', 'env'],
  ])('the extension of %s is %j', (name, ext) => expect(extensionOf(name)).toBe(ext));
});

describe('kind, icon and type of a row', () => {
  const file = (name: string): FileRow => ({ path: 'x/' + name, name, is_dir: false });
  it.each([
    // name, kind, icon, type label
    ['a.md', 'md', 'file', 'MD'],
    ['a.MARKDOWN', 'md', 'file', 'MARKDOWN'],
    ['p.jpeg', 'image', 'image', 'JPEG'],
    ['d.svg', 'image', 'image', 'SVG'],
    ['b.pdf', 'pdf', 'book', 'PDF'],
    ['v.m4a', 'audio', 'speaker', 'M4A'],
    ['budget.csv', 'text', 'table', 'CSV'],
    ['main.rs', 'text', 'file', 'RS'],
    ['.env', 'text', 'file', 'ENV'],
    ['slides.pptx', 'unknown', 'file', 'PPTX'],
    ['README', 'unknown', 'file', 'File'],
  ])('%s is %s with the icon %s and the type %s', (name, kind, icon, type) => {
    expect([fileKind(name), rowIcon(file(name)), typeLabel(file(name))]).toEqual([kind, icon, type]);
  });

  it('names a folder "Folder" with the folder icon and no size', () => {
    const dir: FileRow = { path: 'notes', name: 'notes', is_dir: true, size: 4096 };
    expect([rowIcon(dir), typeLabel(dir), formatSize(dir)]).toEqual(['folder', 'Folder', '']);
  });
});

describe('formatSize', () => {
  it.each([
    [undefined, '—'],
    [0, '0 B'],
    [1023, '1023 B'],
    [1024, '1.0 KB'],
    [30_000, '29.3 KB'],
    [1024 * 1024 - 1, '1024.0 KB'],
    [1024 * 1024, '1.0 MB'],
    [20 * 1024 * 1024 + 51_000, '20.0 MB'],
    [20 * 1024 * 1024 + 53_000, '20.1 MB'],
  ])('%s bytes read %j', (size, text) => expect(formatSize({ is_dir: false, size })).toBe(text));
});

describe('rowsFromNodes', () => {
  it('drops entries without a text path, normalises paths and fills missing names', () => {
    const listing = vaultNodesOf({ nodes: [
      { path: '/notes/a.md', name: 'a.md', is_dir: false, size: 12 },
      { name: 'no-path.md', is_dir: false },
      { path: 42, name: 'numeric' },
      null,
      'notes/b.md',
      { path: '/', name: 'root', is_dir: true },
      { path: 'notes/sub/', is_dir: true, size: 'big' },
      { path: 'notes/c.txt', is_dir: 'yes', size: Number.NaN },
    ] });
    expect(rowsFromNodes(listing ?? [])).toEqual([
      { path: 'notes/a.md', name: 'a.md', is_dir: false, size: 12 },
      { path: 'notes/sub', name: 'sub', is_dir: true },
      { path: 'notes/c.txt', name: 'c.txt', is_dir: false },
    ]);
    expect(vaultNodesOf({ nodes: [] })).toEqual([]);
    expect(vaultNodesOf({})).toBe(null);
    expect(rowsFromNodes(listing ?? [], true).map((r) => r.path)).toEqual(['notes/a.md', 'notes/c.txt']);
    // The same node gives the same row each time, so the table's rows for an unchanged file skip their redraw.
    const again = rowsFromNodes(listing ?? []);
    expect(again[0]).toBe(rowsFromNodes(listing ?? [])[0]);
    expect(again[0]).toBe(rowsFromNodes([listing![0]], true)[0]);
  });

  it('lists created files that are files, named by their last segment', () => {
    expect(rowsFromCreated(['notes/new.md', 'drafts/', 'plan.md'])).toEqual([
      { path: 'notes/new.md', name: 'new.md', is_dir: false },
      { path: 'plan.md', name: 'plan.md', is_dir: false },
    ]);
  });
});

describe('sortRows', () => {
  const rows: FileRow[] = [
    { path: 'b.txt', name: 'b.txt', is_dir: false, size: 300 },
    { path: 'zeta', name: 'zeta', is_dir: true },
    { path: 'a.md', name: 'a.md', is_dir: false },
    { path: 'C.pdf', name: 'C.pdf', is_dir: false, size: 20 },
    { path: 'alpha', name: 'alpha', is_dir: true },
    { path: 'd.md', name: 'd.md', is_dir: false, size: 20 },
  ];
  const names = (col: 'name' | 'type' | 'modified' | 'size', dir: 1 | -1) => sortRows(rows, { col, dir }).map((r) => r.name);

  it.each([
    ['name', 1, ['alpha', 'zeta', 'a.md', 'b.txt', 'C.pdf', 'd.md']],
    ['name', -1, ['zeta', 'alpha', 'd.md', 'C.pdf', 'b.txt', 'a.md']],
    // "Modified" holds every row equal: name order, reversed when descending; folders first in both.
    ['modified', 1, ['alpha', 'zeta', 'a.md', 'b.txt', 'C.pdf', 'd.md']],
    ['modified', -1, ['zeta', 'alpha', 'd.md', 'C.pdf', 'b.txt', 'a.md']],
    // A file without a size counts as 0 and comes first; equal sizes by name.
    ['size', 1, ['alpha', 'zeta', 'a.md', 'C.pdf', 'd.md', 'b.txt']],
    ['size', -1, ['zeta', 'alpha', 'b.txt', 'd.md', 'C.pdf', 'a.md']],
    ['type', 1, ['alpha', 'zeta', 'a.md', 'd.md', 'C.pdf', 'b.txt']],
  ] as const)('by %s, direction %i', (col, dir, expected) => {
    expect(names(col, dir)).toEqual(expected);
  });

  it('turns the sorted column around and starts another ascending', () => {
    expect(nextSort({ col: 'name', dir: 1 }, 'name')).toEqual({ col: 'name', dir: -1 });
    expect(nextSort({ col: 'name', dir: -1 }, 'name')).toEqual({ col: 'name', dir: 1 });
    expect(nextSort({ col: 'name', dir: -1 }, 'size')).toEqual({ col: 'size', dir: 1 });
  });
});

describe('selection', () => {
  const order = ['r1', 'r2', 'r3', 'r4', 'r5'];
  const sel = (paths: string[], anchor: string | null): Selection => ({ paths: new Set(paths), anchor });
  const plain = {};
  const shift = { shift: true };
  const toggle = { toggle: true };

  it.each([
    ['a plain click selects the row alone', sel(['r1', 'r2'], 'r2'), 'r4', plain, ['r4'], 'r4'],
    ['Shift from row 3 to row 1 adds rows 1 to 3', sel(['r3'], 'r3'), 'r1', shift, ['r3', 'r1', 'r2'], 'r3'],
    ['Shift downwards adds to what is selected', sel(['r5', 'r2'], 'r2'), 'r4', shift, ['r5', 'r2', 'r3', 'r4'], 'r2'],
    ['Shift with the anchor outside the rows is a plain click', sel(['gone/x'], 'gone/x'), 'r2', shift, ['r2'], 'r2'],
    ['Shift without an anchor is a plain click', sel([], null), 'r2', shift, ['r2'], 'r2'],
    ['Ctrl adds a row and makes it the anchor', sel(['r1'], 'r1'), 'r3', toggle, ['r1', 'r3'], 'r3'],
    ['Ctrl on a selected row removes it', sel(['r1', 'r3'], 'r1'), 'r1', toggle, ['r3'], 'r1'],
  ])('%s', (_what, before, clicked, mods, paths, anchor) => {
    const after = clickSelect(before, order, clicked, mods);
    expect([...after.paths]).toEqual(paths);
    expect(after.anchor).toBe(anchor);
  });

  it.each([
    // anchor, delta, target index
    ['r2', 1, 2],
    ['r2', -1, 0],
    ['r5', 1, 4],
    ['r1', -1, 0],
    [null, 1, 0],
    ['elsewhere', -1, 0],
  ])('moving from %s by %i lands on row %i', (anchor, delta, at) => {
    expect(moveTarget(order, anchor, delta)).toBe(at);
  });

  it('moves with j, k and the arrows in either case, and with nothing else', () => {
    expect(['j', 'J', 'ArrowDown', 'k', 'K', 'ArrowUp', 'Enter', 'l'].map(moveKey)).toEqual([1, 1, 1, -1, -1, -1, 0, 0]);
    expect(moveTarget([], null, 1)).toBe(-1);
  });
});

describe('texts', () => {
  it('builds breadcrumbs from the vault root', () => {
    expect(breadcrumbs('notes/atlas')).toEqual([
      { label: 'Vault', path: '' },
      { label: 'notes', path: 'notes' },
      { label: 'atlas', path: 'notes/atlas' },
    ]);
    expect(breadcrumbs('')).toEqual([{ label: 'Vault', path: '' }]);
  });

  it('asks and reports deletions by name or by count', () => {
    expect(deleteQuestion(['notes/a.md'])).toBe('Delete a.md?');
    expect(deleteQuestion(['a', 'b', 'c'])).toBe('Delete 3 items?');
    expect([deletedToast(1), deletedToast(3)]).toEqual(['Deleted', 'Deleted 3 items']);
  });

  it('names the extension a preview cannot show', () => {
    expect(noPreviewText('brief.pdf')).toBe('No inline preview for .pdf files. Open in the viewer for the full document.');
    expect(noPreviewText('README')).toBe('No inline preview for .? files. Open in the viewer for the full document.');
  });

  it('cuts a preview at 20,000 characters, never through a surrogate pair', () => {
    expect(previewText('x'.repeat(30_000))).toHaveLength(20_000);
    expect(previewText('short')).toBe('short');
    const emoji = 'x'.repeat(19_999) + '😀' + 'tail';
    expect(previewText(emoji)).toBe('x'.repeat(19_999));
  });
});
