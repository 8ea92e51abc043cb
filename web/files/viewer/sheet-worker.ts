// Reads a spreadsheet off the page's thread. It answers first with each
// sheet's first rows, so the page can draw them, then reads the whole book
// and sends every sheet's further rows in batches, then the end; or, when the
// file cannot be read, the error.

import type { Cell } from './grid-table';
import { firstRows, rowsOf, wholeBook, widenToFull } from './sheet-book';

export type SheetRequest = { bytes: ArrayBuffer };

export type SheetAnswer =
  | { kind: 'first'; sheets: Array<{ name: string; rows: Cell[][]; rowsHint: number; spread: Cell[][] }> }
  | { kind: 'rows'; sheet: number; rows: Cell[][] }
  | { kind: 'end' }
  | { kind: 'error'; message: string };

/** Rows of each sheet read for the first answer: its first screen and the rows that set its column widths. */
const FIRST_ROWS = 500;
/** Rows from all over a long sheet whose text sets the column widths with the first rows'. */
const SPREAD_ROWS = 100;
/** Rows a message carries after it. */
const BATCH = 5_000;

const post = (answer: SheetAnswer) => (self as unknown as Worker).postMessage(answer);

function answer(bytes: Uint8Array): void {
  const { book: head, spread } = firstRows(bytes, FIRST_ROWS, SPREAD_ROWS);
  const sent: number[] = [];
  let cut = false;
  const sheets = head.SheetNames.map((name) => {
    const total = widenToFull(head.Sheets[name]);
    const rows = rowsOf(head.Sheets[name]);
    cut ||= total !== null;
    sent.push(rows.length);
    return { name, rows, rowsHint: total ?? rows.length, spread: spread.get(name) ?? [] };
  });
  post({ kind: 'first', sheets });
  if (cut) {
    const book = wholeBook(bytes);
    book.SheetNames.forEach((name, i) => {
      if (i >= sent.length) return;
      const rows = rowsOf(book.Sheets[name]);
      for (let at = sent[i]; at < rows.length; at += BATCH) post({ kind: 'rows', sheet: i, rows: rows.slice(at, at + BATCH) });
    });
  }
  post({ kind: 'end' });
}

self.onmessage = ({ data }: MessageEvent<SheetRequest>) => {
  try {
    answer(new Uint8Array(data.bytes));
  } catch (err) {
    post({ kind: 'error', message: err instanceof Error ? err.message : String(err) });
  }
};
