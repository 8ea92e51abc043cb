// Spreadsheets: one section a sheet, its name as a heading over its table.

import { el } from './dom-build';
import { domDocument } from './dom-document';
import { gridDocumentOptions } from './grid-document';
import { gridTable, padFirstRow, type Cell, type GridTable } from './grid-table';
import { headingOutline } from './heading-outline';
import { loadSheet } from './viewer-libs';
import type { DocumentHandle, MountContext } from './viewer-types';

export async function mountSheet(ctx: MountContext): Promise<DocumentHandle> {
  const { read, utils } = await loadSheet();
  const book = read(ctx.bytes, { type: 'array' });
  const scroll = el('div', 'viewer-scroll viewer-sheet-scroll');
  const content = el('div', 'viewer-doc viewer-sheet');
  const sheets: Array<{ name: string; grid: GridTable }> = [];
  for (const name of book.SheetNames) {
    const section = el('section', 'viewer-sheet-section');
    const heading = el('h2');
    heading.textContent = name;
    const rows = utils.sheet_to_json<Cell[]>(book.Sheets[name], { header: 1, blankrows: false, raw: false, defval: null });
    // A title in A1 above a wider table would otherwise hide every column but the first.
    const grid = gridTable(padFirstRow(rows));
    sheets.push({ name, grid });
    section.append(heading, grid.el);
    content.appendChild(section);
  }
  scroll.appendChild(content);
  ctx.container.appendChild(scroll);
  const text = () => sheets.map(({ name, grid }) => `${name}\n${grid.text()}`).join('\n\n').trim();
  return domDocument(scroll, content, ctx.ext, {
    zoom: ctx.zoom,
    outline: headingOutline(content),
    ...gridDocumentOptions(scroll, content, sheets.map((s) => s.grid), text),
  });
}
