// CSV and TSV: one table; the delimiter is detected. A long file's first rows
// are drawn at once and the rest read in after them, a slice a step; a file
// of up to a megabyte, whose whole parse costs about a frame, is read at once.

import { csvSlices, spreadRows } from './csv-slices';
import { decodeUtf8InPieces, el } from './dom-build';
import { domDocument } from './dom-document';
import { gridDocumentOptions } from './grid-document';
import { gridTable } from './grid-table';
import { inSteps, type Steps } from './read-in-steps';
import { loadCsv } from './viewer-libs';
import type { DocumentHandle, MountContext } from './viewer-types';

/** The text read before the table is drawn: its first screen and the rows that set its column widths. */
const FIRST_SLICE = 64 * 1024;
/** The text read a step after it. */
const SLICE = 128 * 1024;
/** Rows from all over a long file whose text sets the column widths with the first rows'. */
const SPREAD_ROWS = 100;
/** The bytes decoded a piece: the first piece holds the text the delimiter and line break are told from. */
const PIECE_BYTES = 1024 * 1024;

export async function mountCsv(ctx: MountContext): Promise<DocumentHandle> {
  const { parse } = await loadCsv();
  const slices = csvSlices(parse, { ...decodeUtf8InPieces(ctx.bytes, PIECE_BYTES), size: ctx.bytes.byteLength });
  const first = slices.next(ctx.bytes.byteLength <= PIECE_BYTES ? Infinity : FIRST_SLICE);
  // Room in the row numbers for twice the rows the length suggests, so their column never needs to widen.
  const grid = slices.done
    ? gridTable(first, document, { growing: true })
    : gridTable(first, document, { growing: true, rowsHint: 2 * slices.rowsHint(), spread: spreadRows(parse, ctx.bytes, slices.dialect(), SPREAD_ROWS) });
  let steps: Steps | null = null;
  if (slices.done) grid.end();
  else {
    steps = inSteps(() => {
      grid.append(slices.next(SLICE));
      if (!slices.done) return true;
      grid.end();
      return false;
    });
  }
  const scroll = el('div', 'viewer-scroll viewer-sheet-scroll');
  const content = el('div', 'viewer-doc viewer-sheet');
  content.appendChild(grid.el);
  scroll.appendChild(content);
  ctx.container.appendChild(scroll);
  const reading = steps && { finish: () => steps.finish(), cancel: () => steps.cancel() };
  return domDocument(scroll, content, 'csv', {
    zoom: ctx.zoom,
    capabilities: { outline: false },
    ...gridDocumentOptions(scroll, content, [grid], () => grid.text().trim(), reading ?? undefined),
  });
}
