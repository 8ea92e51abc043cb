// The command palette's view: a modal search box over the workspace.
import { useLayoutEffect, useRef } from 'preact/hooks';
import { vaultIndexing } from '../foundation/vault-index';
import {
  activateRow,
  closePalette,
  fileHits,
  folderHint,
  paletteActive,
  paletteCrumbs,
  paletteKey,
  paletteOpen,
  paletteQuery,
  paletteRows,
  setPaletteQuery,
  type PaletteRow,
} from './palette';

function rowParts(row: PaletteRow, firstFile: boolean): { group: string; title: string; more?: boolean; hint?: string; folder?: string } {
  if (row.type === 'search') return { group: 'Search', title: `Search everywhere for “${row.q}”`, more: true };
  if (row.type === 'cmd') return { group: row.command.group, title: row.command.title, more: !!row.command.children, hint: row.command.hint };
  return { group: firstFile ? `Vault · ${fileHits.value.length}` : 'Vault', title: row.file.name, folder: folderHint(row.file.path) };
}

function rowKey(row: PaletteRow): string {
  if (row.type === 'search') return 'search';
  if (row.type === 'cmd') return `cmd:${row.command.id}`;
  return `file:${row.file.path}`;
}

export function CommandPalette() {
  const input = useRef<HTMLInputElement>(null);
  const open = paletteOpen.value;

  // The input keeps the focus after every redraw while the palette is open,
  // and the highlighted row stays in view when the keys move past the edge.
  useLayoutEffect(() => {
    if (!open) return;
    input.current?.focus();
    const row = document.getElementById(`cmdk-opt-${paletteActive.peek()}`);
    if (row && typeof row.scrollIntoView === 'function') row.scrollIntoView({ block: 'nearest' });
  });

  if (!open) return null;

  const rows = paletteRows.value;
  const active = paletteActive.value;
  const crumbs = paletteCrumbs.value;
  const firstFile = rows.findIndex((r) => r.type === 'file');

  return (
    <div class="cmdk-backdrop" onClick={(e) => e.target === e.currentTarget && closePalette()}>
      <div class="cmdk" role="combobox" aria-expanded="true" aria-haspopup="listbox" onClick={(e) => e.stopPropagation()}>
        <div class="cmdk-input-row">
          {crumbs.length > 0 && <span class="cmdk-crumb">{crumbs.map((c) => c.title).join(' › ')}</span>}
          <input
            ref={input}
            class="cmdk-input"
            value={paletteQuery.value}
            placeholder={crumbs.length ? 'Filter…' : 'Search your vault or run a command…'}
            aria-autocomplete="list"
            aria-controls="cmdk-listbox"
            aria-activedescendant={rows.length ? `cmdk-opt-${Math.min(active, rows.length - 1)}` : undefined}
            spellcheck={false}
            autocomplete="off"
            onInput={(e) => setPaletteQuery((e.currentTarget as HTMLInputElement).value)}
            onKeyDown={(e) => {
              if (paletteKey(e)) e.preventDefault();
            }}
          />
          <span class="cmdk-esc">esc</span>
        </div>
        <div class="cmdk-list" id="cmdk-listbox" role="listbox">
          {rows.length === 0 ? (
            <div class="cmdk-empty">{vaultIndexing.value ? 'Indexing your vault…' : 'No matching commands or files'}</div>
          ) : (
            rows.map((row, i) => {
              const parts = rowParts(row, i === firstFile);
              const isActive = i === active;
              return (
                <div
                  key={rowKey(row)}
                  id={`cmdk-opt-${i}`}
                  role="option"
                  aria-selected={isActive}
                  class={`cmdk-item${isActive ? ' is-active' : ''}${i === firstFile ? ' is-first-file' : ''}`}
                  onMouseEnter={() => (paletteActive.value = i)}
                  onClick={() => void activateRow(row)}
                >
                  <span class="cmdk-item-group">{parts.group}</span>
                  <span class="cmdk-item-title">{parts.title}</span>
                  {parts.more && <span class="cmdk-item-more">›</span>}
                  {parts.hint && <span class="cmdk-item-hint">{parts.hint}</span>}
                  {parts.folder !== undefined && <span class="cmdk-item-folder">{parts.folder}</span>}
                </div>
              );
            })
          )}
        </div>
      </div>
    </div>
  );
}
