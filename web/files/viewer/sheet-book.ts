// Reading a spreadsheet in two steps: each sheet's first rows, then the whole
// book; both give each sheet's rows as the viewer shows them.

import * as XLSX from '@e965/xlsx';
import type { ParsingOptions, WorkBook, WorkSheet } from '@e965/xlsx';
import { padFirstRow, type Cell } from './grid-table';

const { read, utils, CFB } = XLSX;
/** The reader's own step from an opened zip to the book (untyped in its declarations). */
const parseZip = (XLSX as unknown as { parse_zip?: (zip: unknown, options: ParsingOptions) => WorkBook }).parse_zip;

const ROW_END = new TextEncoder().encode('</row>');
const SHEET_END = new TextEncoder().encode('</sheetData></worksheet>');

/** A sheet's XML cut after its `rows`-th row and closed again; as it is when it has no more. */
export function sheetXmlHead(xml: Uint8Array, rows: number): Uint8Array {
  let at = 0;
  for (let k = 0; k < rows; k++) {
    for (;;) {
      const lt = xml.indexOf(0x3c, at);
      if (lt === -1) return xml;
      at = lt + 1;
      if (xml[lt + 1] === 0x2f && ROW_END.every((b, i) => xml[lt + i] === b)) {
        at = lt + ROW_END.length;
        break;
      }
    }
  }
  const out = new Uint8Array(at + SHEET_END.length);
  out.set(xml.subarray(0, at));
  out.set(SHEET_END, at);
  return out;
}

/**
 * The book with each sheet's first rows only. The reader scans a sheet's whole
 * XML even when asked for its first rows, so in a workbook zip each sheet is
 * cut after them first: the first answer then costs the same for any length.
 */
export function firstRows(bytes: Uint8Array, rows: number): WorkBook {
  const options: ParsingOptions = { type: 'array', sheetRows: rows };
  if (parseZip && bytes[0] === 0x50 && bytes[1] === 0x4b) {
    let zip: { FullPaths: string[]; FileIndex: Array<{ content?: Uint8Array }> } | null = null;
    try {
      zip = CFB.read(bytes, { type: 'buffer' });
    } catch {
      // Not a zip the container reader takes: the reader itself says why below.
    }
    if (zip) {
      zip.FullPaths.forEach((path, i) => {
        const file = zip.FileIndex[i];
        if (/\/xl\/worksheets\/[^/]+\.xml$/i.test(path) && file.content) file.content = sheetXmlHead(file.content, rows);
      });
      try {
        return parseZip(zip, options);
      } catch {
        // The reader's own path below gives the error the file has.
      }
    }
  }
  return read(bytes, options);
}

export function rowsOf(sheet: WorkSheet | undefined): Cell[][] {
  if (!sheet) return [];
  // A title in A1 above a wider table would otherwise hide every column but the first.
  return padFirstRow(utils.sheet_to_json<Cell[]>(sheet, { header: 1, blankrows: false, raw: false, defval: null }));
}

/** A sheet cut short by `sheetRows` keeps the columns of the whole, so its first row is padded as the whole one is. */
export function widenToFull(sheet: WorkSheet | undefined): number | null {
  const full = sheet?.['!fullref'];
  if (!sheet || !full || !sheet['!ref']) return null;
  const whole = utils.decode_range(full);
  const part = utils.decode_range(sheet['!ref']);
  part.e.c = Math.max(part.e.c, whole.e.c);
  sheet['!ref'] = utils.encode_range(part);
  return whole.e.r - whole.s.r + 1;
}

/** The whole book. */
export function wholeBook(bytes: Uint8Array): WorkBook {
  return read(bytes, { type: 'array' });
}
