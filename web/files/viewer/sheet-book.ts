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

/** Where a sheet's XML has ended its `rows`-th row, or -1 when it has no more. */
function headEnd(xml: Uint8Array, rows: number): number {
  let at = 0;
  for (let k = 0; k < rows; k++) {
    for (;;) {
      const lt = xml.indexOf(0x3c, at);
      if (lt === -1) return -1;
      at = lt + 1;
      if (xml[lt + 1] === 0x2f && ROW_END.every((b, i) => xml[lt + i] === b)) {
        at = lt + ROW_END.length;
        break;
      }
    }
  }
  return at;
}

/**
 * A sheet's XML cut after its `rows`-th row and closed again, with `spread`
 * rows from all over the rest after them; as it is when it has no more rows.
 * A spread row is taken only where it and the last row before it are
 * numbered, so the reader places it where it stands in the sheet.
 */
export function sheetXmlHead(xml: Uint8Array, rows: number, spread = 0): { xml: Uint8Array; spreadFrom: number | null } {
  const at = headEnd(xml, rows);
  if (at === -1) return { xml, spreadFrom: null };
  const pieces: Uint8Array[] = [xml.subarray(0, at)];
  const lastHead = rowNumberBefore(xml, at);
  let spreadFrom: number | null = null;
  let taken = at;
  for (let k = 1; k <= spread && lastHead !== null; k++) {
    const start = rowStart(xml, Math.max(taken, at + Math.floor((k * (xml.length - at)) / (spread + 1))));
    if (start === -1) break;
    const end = headEnd(xml.subarray(start), 1);
    const r = rowNumberAt(xml, start);
    if (end === -1 || r === null || r <= lastHead) break;
    pieces.push(xml.subarray(start, start + end));
    spreadFrom ??= r;
    taken = start + end;
  }
  pieces.push(SHEET_END);
  const out = new Uint8Array(pieces.reduce((n, p) => n + p.length, 0));
  let pos = 0;
  for (const p of pieces) {
    out.set(p, pos);
    pos += p.length;
  }
  return { xml: out, spreadFrom };
}

const ROW_OPEN = new TextEncoder().encode('<row');
const latin1 = new TextDecoder('latin1');

/** The first `<row` tag at or after `from`, or -1. */
function rowStart(xml: Uint8Array, from: number): number {
  for (let at = from; ; at++) {
    at = xml.indexOf(0x3c, at);
    if (at === -1) return -1;
    const next = xml[at + ROW_OPEN.length];
    if (ROW_OPEN.every((b, i) => xml[at + i] === b) && (next === 0x20 || next === 0x3e || next === 0x2f)) return at;
  }
}

/** The `r` number of the row tag at `at`. */
function rowNumberAt(xml: Uint8Array, at: number): number | null {
  const tag = latin1.decode(xml.subarray(at, Math.min(xml.length, at + 200)));
  const m = /^<row\b[^>]*?\sr="(\d+)"/.exec(tag);
  return m ? Number(m[1]) : null;
}

/** The `r` number of the last row tag before `end`. */
function rowNumberBefore(xml: Uint8Array, end: number): number | null {
  for (let at = end; at > 0; ) {
    at = xml.lastIndexOf(0x3c, at - 1);
    if (at === -1) return null;
    const next = xml[at + ROW_OPEN.length];
    if (ROW_OPEN.every((b, i) => xml[at + i] === b) && (next === 0x20 || next === 0x3e || next === 0x2f)) return rowNumberAt(xml, at);
  }
  return null;
}

/** A sheet path of a workbook zip to its sheet's name, from the workbook and its relations. */
function sheetNamesByPath(zip: { FullPaths: string[]; FileIndex: Array<{ content?: Uint8Array }> }): Map<string, string> {
  const text = (suffix: string) => {
    const i = zip.FullPaths.findIndex((p) => p.toLowerCase().endsWith(suffix));
    const content = i === -1 ? undefined : zip.FileIndex[i].content;
    return content ? new TextDecoder().decode(content) : '';
  };
  const attr = (tag: string, name: string) => new RegExp(`\\s${name}="([^"]*)"`).exec(tag)?.[1];
  const targets = new Map<string, string>();
  for (const [tag] of text('/xl/_rels/workbook.xml.rels').matchAll(/<Relationship\b[^>]*>/g)) {
    const id = attr(tag, 'Id');
    const target = attr(tag, 'Target');
    if (id && target) targets.set(id, target.replace(/^\/?(xl\/)?/, 'xl/').toLowerCase());
  }
  const names = new Map<string, string>();
  for (const [tag] of text('/xl/workbook.xml').matchAll(/<(?:\w+:)?sheet\b[^>]*>/g)) {
    const name = attr(tag, 'name');
    const target = targets.get(attr(tag, '(?:\\w+:)?id') ?? '');
    if (name !== undefined && target) names.set(target, unescapeXml(name));
  }
  return names;
}

function unescapeXml(text: string): string {
  return text.replace(/&(amp|lt|gt|quot|apos|#x[0-9a-f]+|#\d+);/gi, (_, e: string) => {
    const named: Record<string, string> = { amp: '&', lt: '<', gt: '>', quot: '"', apos: "'" };
    if (named[e.toLowerCase()]) return named[e.toLowerCase()];
    return String.fromCodePoint(e[1] === 'x' || e[1] === 'X' ? parseInt(e.slice(2), 16) : Number(e.slice(1)));
  });
}

/** A book of each sheet's first rows, and of the sheets cut short, rows from all over them (for the column widths). */
export interface FirstRows {
  book: WorkBook;
  spread: Map<string, Cell[][]>;
}

/**
 * The book with each sheet's first rows only. The reader scans a sheet's whole
 * XML even when asked for its first rows, so in a workbook zip each sheet is
 * cut after them first (keeping `spread` rows from all over the rest): the
 * first answer then costs the same for any length.
 */
export function firstRows(bytes: Uint8Array, rows: number, spread = 0): FirstRows {
  const options: ParsingOptions = { type: 'array', sheetRows: rows };
  if (parseZip && bytes[0] === 0x50 && bytes[1] === 0x4b) {
    let zip: { FullPaths: string[]; FileIndex: Array<{ content?: Uint8Array }> } | null = null;
    try {
      zip = CFB.read(bytes, { type: 'buffer' });
    } catch {
      // Not a zip the container reader takes: the reader itself says why below.
    }
    if (zip) {
      const names = spread ? sheetNamesByPath(zip) : new Map<string, string>();
      const sheets = zip.FullPaths.map((path, i) => ({ path, file: zip.FileIndex[i] }))
        .filter(({ path, file }) => /\/xl\/worksheets\/[^/]+\.xml$/i.test(path) && file.content)
        .map(({ path, file }) => ({ file, name: names.get(path.replace(/^.*?\/xl\//i, 'xl/').toLowerCase()) }));
      // Spread rows only where every sheet is known by name: each cut sheet is then cut to its first rows here.
      const named = spread > 0 && sheets.every((s) => s.name !== undefined);
      const cut = new Map<string, number | null>();
      for (const { file, name } of sheets) {
        const head = sheetXmlHead(file.content!, rows, named ? spread : 0);
        if (head.xml !== file.content && name !== undefined) cut.set(name, head.spreadFrom);
        file.content = head.xml;
      }
      const withSpread = named && [...cut.values()].some((from) => from !== null);
      try {
        const book = parseZip(zip, withSpread ? { type: 'array' } : options);
        return { book, spread: withSpread ? splitSpread(book, cut, rows) : new Map() };
      } catch {
        // The reader's own path below gives the error the file has.
      }
    }
  }
  return { book: read(bytes, options), spread: new Map() };
}

/**
 * Cuts each sheet that was cut short (`cut`, by name) of a book read with its
 * spread rows to its first `rows` rows as `sheetRows` would, noting its whole
 * range, and takes the rows from its spread's first (1-based) on out of it.
 */
function splitSpread(book: WorkBook, cut: Map<string, number | null>, rows: number): Map<string, Cell[][]> {
  const out = new Map<string, Cell[][]>();
  for (const [name, from] of cut) {
    const sheet = book.Sheets[name];
    const ref = sheet?.['!ref'];
    if (!sheet || !ref) continue;
    const whole = utils.decode_range(ref);
    const headLast = Math.min(whole.e.r, rows - 1, from === null ? Infinity : from - 2);
    sheet['!fullref'] = ref;
    sheet['!ref'] = utils.encode_range({ s: whole.s, e: { r: Math.max(whole.s.r, headLast), c: whole.e.c } });
    if (from === null) continue;
    const spread: Cell[][] = [];
    const byRow = new Map<number, Cell[]>();
    for (const key of Object.keys(sheet)) {
      if (key[0] === '!') continue;
      const at = utils.decode_cell(key);
      if (at.r < from - 1 || at.c < whole.s.c || at.c > whole.e.c) continue;
      let row = byRow.get(at.r);
      if (!row) byRow.set(at.r, (row = new Array<Cell>(whole.e.c - whole.s.c + 1).fill(null)));
      row[at.c - whole.s.c] = utils.format_cell(sheet[key]);
      delete sheet[key];
    }
    for (const r of [...byRow.keys()].sort((a, b) => a - b)) spread.push(byRow.get(r)!);
    out.set(name, spread);
  }
  return out;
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
