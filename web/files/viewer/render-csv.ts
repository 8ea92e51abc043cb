// CSV and TSV: one table; the delimiter is detected.

import { decodeUtf8, el } from './dom-build';
import { domDocument } from './dom-document';
import { gridDocumentOptions } from './grid-document';
import { gridTable, type Cell } from './grid-table';
import { loadCsv } from './viewer-libs';
import type { DocumentHandle, MountContext } from './viewer-types';

export async function mountCsv(ctx: MountContext): Promise<DocumentHandle> {
  const { parse } = await loadCsv();
  const result = parse<Cell[]>(decodeUtf8(ctx.bytes), { skipEmptyLines: true });
  const scroll = el('div', 'viewer-scroll viewer-sheet-scroll');
  const content = el('div', 'viewer-doc viewer-sheet');
  const grid = gridTable(result.data);
  content.appendChild(grid.el);
  scroll.appendChild(content);
  ctx.container.appendChild(scroll);
  return domDocument(scroll, content, 'csv', {
    zoom: ctx.zoom,
    capabilities: { outline: false },
    ...gridDocumentOptions(scroll, content, [grid], () => grid.text().trim()),
  });
}
