// A CSV or TSV text read a slice at a time, each slice ending at a row's end,
// so that a table can show its first rows before the rest is parsed. The rows
// of all slices together are those of one parse of the whole text: a slice
// never ends inside a quoted field (which may hold line breaks), and the
// delimiter and line break found in the first slice are kept for the rest.
// The text may come in pieces, its head first and each further one when it is
// needed, so a long file's first rows need not wait for all of it to be decoded.

import type { ParseConfig, ParseResult } from 'papaparse';

/** How much of a text Papa Parse looks at to tell its line break. */
const GUESSED_FROM = 1024 * 1024;

export type CsvParse = <T>(input: string, config: ParseConfig<T>) => ParseResult<T>;

export interface CsvSlices {
  /** Whether every row has been read. */
  readonly done: boolean;
  /** The rows of the next slice: about `bytes` characters of text, to the end of the row they end in. */
  next(bytes: number): string[][];
  /** About how many rows the whole text holds, from the length of the rows read so far. */
  rowsHint(): number;
  /** The delimiter and line break, once the first slice is read. */
  dialect(): CsvDialect;
}

export interface CsvDialect {
  delimiter?: string;
  newline?: ParseConfig['newline'];
}

/** The bytes around each spread row's start that are decoded to find it. */
const SPREAD_WINDOW = 4096;

/**
 * `count` rows from all over a CSV's bytes, for the column widths before the
 * whole text is read: at evenly spread offsets, the first whole line after
 * each. A line inside a quoted field gives a piece of a field's text, which
 * sets a width no worse than a row would.
 */
export function spreadRows(parse: CsvParse, bytes: Uint8Array, dialect: CsvDialect, count: number): string[][] {
  const { delimiter, newline } = dialect;
  if (!newline) return [];
  const decoder = new TextDecoder('utf-8');
  const out: string[][] = [];
  for (let k = 1; k <= count; k++) {
    const offset = Math.floor((k * bytes.byteLength) / (count + 1));
    const window = decoder.decode(bytes.subarray(offset, offset + SPREAD_WINDOW));
    const start = window.indexOf(newline);
    const end = start === -1 ? -1 : window.indexOf(newline, start + newline.length);
    if (end === -1) continue;
    const row = parse<string[]>(window.slice(start + newline.length, end), { delimiter, newline }).data[0];
    if (row?.length) out.push(row);
  }
  return out;
}

/** A text as its head and, one piece at a time when asked for, the rest; `size` is about the whole one's length. */
export interface CsvText {
  head: string;
  /** The next piece, or null once there is none. */
  rest?: (() => string | null) | null;
  size?: number;
}

export function csvSlices(parse: CsvParse, source: string | CsvText): CsvSlices {
  const given = typeof source === 'string' ? { head: source } : source;
  let text = given.head;
  let rest = given.rest ?? null;
  const size = given.size ?? text.length;
  let at = 0;
  let read = 0;
  let delimiter: string | undefined;
  let newline: ParseConfig['newline'];
  /** The first quote at or after the scan, or -1 for none left. */
  let quote = -1;
  let quoteFrom = -1;

  /** Takes in the next piece of the text; false when there is none. */
  function more(): boolean {
    const piece = rest?.() ?? null;
    if (piece === null) {
      rest = null;
      return false;
    }
    text += piece;
    quoteFrom = -1;
    return true;
  }

  function nextQuote(from: number): number {
    if (quoteFrom !== -1 && from >= quoteFrom && (quote === -1 || from <= quote)) return quote;
    quoteFrom = from;
    return (quote = text.indexOf('"', from));
  }

  /**
   * The end of the slice from `from` of about `bytes`: just after the first
   * line break past that length that lies outside quotes. A quote opens or
   * closes a quoted field and a doubled one does both, so an even count of
   * quotes since a row's start means the break ends a row.
   */
  function cut(from: number, bytes: number): number {
    const target = from + bytes;
    while (target >= text.length && more());
    if (target >= text.length || !newline) return text.length;
    let quotes = 0;
    for (let q = nextQuote(from); q !== -1 && q < target; q = nextQuote(q + 1)) quotes++;
    for (let pos = target; ; ) {
      const nl = text.indexOf(newline, pos);
      if (nl === -1) {
        if (more()) continue;
        return text.length;
      }
      for (let q = nextQuote(pos); q !== -1 && q < nl; q = nextQuote(q + 1)) quotes++;
      if (quotes % 2 === 0) return nl + newline.length;
      pos = nl + newline.length;
    }
  }

  const slices: CsvSlices = {
    get done() {
      return at >= text.length && !rest;
    },
    next(bytes) {
      if (at >= text.length && !more()) return [];
      if (!newline) {
        while (text.length < GUESSED_FROM && more());
        // The delimiter and the line break as a parse of the whole text finds them: from its first
        // megabyte and first ten rows. A text that has no break is one slice.
        const probe = parse<string[]>(text.slice(0, GUESSED_FROM), { skipEmptyLines: true, preview: 10 });
        delimiter = probe.meta.delimiter;
        const lb = probe.meta.linebreak;
        newline = lb === '\r\n' || lb === '\r' || lb === '\n' ? lb : '\n';
      }
      for (;;) {
        const end = cut(at, bytes);
        const result = parse<string[]>(text.slice(at, end), { skipEmptyLines: true, delimiter, newline });
        // A quoted field left open at the slice's end: a quote inside an unquoted field miscounted; read on to a later break.
        if (end < text.length && result.errors.some((e) => e.code === 'MissingQuotes')) {
          bytes = end - at + 1;
          continue;
        }
        at = end;
        read += result.data.length;
        return result.data;
      }
    },
    dialect: () => ({ delimiter, newline }),
    rowsHint() {
      if ((at >= text.length && !rest) || !at) return read;
      return Math.ceil((size * read) / at);
    },
  };
  return slices;
}
