// Spreadsheets: one section a sheet, its name as a heading over its table.
// The book is read in a worker: each sheet's first rows are drawn as soon as
// they come, the rest are added to the tables as the worker sends them.

import { el } from './dom-build';
import { domDocument } from './dom-document';
import { gridDocumentOptions } from './grid-document';
import { gridTable, type GridTable } from './grid-table';
import { headingOutline } from './heading-outline';
import { readSheets } from './sheet-reader';
import type { DocumentHandle, MountContext } from './viewer-types';

export async function mountSheet(ctx: MountContext): Promise<DocumentHandle> {
  const reading = readSheets(ctx.bytes);
  const first = await reading.first;
  const scroll = el('div', 'viewer-scroll viewer-sheet-scroll');
  const content = el('div', 'viewer-doc viewer-sheet');
  const sheets: Array<{ name: string; grid: GridTable }> = [];
  for (const { name, rows, rowsHint, spread } of first) {
    const section = el('section', 'viewer-sheet-section');
    const heading = el('h2');
    heading.textContent = name;
    const grid = gridTable(rows, document, { growing: true, rowsHint, spread });
    sheets.push({ name, grid });
    section.append(heading, grid.el);
    content.appendChild(section);
  }
  reading.onRows = (sheet, rows) => sheets[sheet]?.grid.append(rows);
  reading.onEnd = (error) => {
    for (const { grid } of sheets) grid.end();
    if (!error) return;
    // The first rows are kept in view; the note says the rest is missing, and why.
    const note = el('p', 'viewer-sheet-note');
    note.setAttribute('role', 'alert');
    note.textContent = `Only the first rows of this file could be read: ${error}`;
    content.prepend(note);
  };
  scroll.appendChild(content);
  ctx.container.appendChild(scroll);
  const text = () => sheets.map(({ name, grid }) => `${name}\n${grid.text()}`).join('\n\n').trim();
  return domDocument(scroll, content, ctx.ext, {
    zoom: ctx.zoom,
    outline: headingOutline(content),
    ...gridDocumentOptions(scroll, content, sheets.map((s) => s.grid), text, { cancel: () => reading.cancel() }),
  });
}
