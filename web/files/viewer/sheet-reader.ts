// The page's side of the spreadsheet worker: one worker a document, handed a
// copy of the bytes (the caller keeps its own), ended once the book is read
// or the document is closed.

import type { Cell } from './grid-table';
import type { SheetAnswer, SheetRequest } from './sheet-worker';
import { DEFAULT_ERROR } from './viewer-types';

export interface FirstSheet {
  name: string;
  rows: Cell[][];
  /** How many rows the sheet's range spans, blank ones too. */
  rowsHint: number;
  /** Rows from all over a sheet cut short, for its column widths. */
  spread: Cell[][];
}

export interface SheetReading {
  /** Each sheet's name and first rows, in the book's order; rejects with the reader's error for a file it cannot read. */
  first: Promise<FirstSheet[]>;
  /** Called with each batch of further rows of sheet `sheet`, in order. */
  onRows: (sheet: number, rows: Cell[][]) => void;
  /** Called once no rows are left to come; with the reader's error when the rest could not be read. */
  onEnd: (error?: string) => void;
  cancel(): void;
}

export function readSheets(bytes: Uint8Array): SheetReading {
  const worker = new Worker(new URL('./sheet-worker.ts', import.meta.url), { type: 'module', name: 'sheet-reader' });
  let finished = false;
  let shown = false;
  let settle: { resolve: (s: FirstSheet[]) => void; reject: (e: Error) => void };
  const first = new Promise<FirstSheet[]>((resolve, reject) => (settle = { resolve, reject }));
  const reading: SheetReading = { first, onRows: () => {}, onEnd: () => {}, cancel: () => stop() };

  function stop(): void {
    if (finished) return;
    finished = true;
    worker.onmessage = null;
    worker.onerror = null;
    worker.terminate();
  }
  function fail(message: string): void {
    const ended = shown;
    stop();
    if (ended) reading.onEnd(message || DEFAULT_ERROR);
    else settle.reject(new Error(message || DEFAULT_ERROR));
  }

  worker.onmessage = ({ data }: MessageEvent<SheetAnswer>) => {
    if (finished) return;
    switch (data.kind) {
      case 'first':
        shown = true;
        settle.resolve(data.sheets);
        break;
      case 'rows':
        reading.onRows(data.sheet, data.rows);
        break;
      case 'end':
        stop();
        reading.onEnd();
        break;
      case 'error':
        fail(data.message);
        break;
    }
  };
  worker.onerror = (e) => {
    e.preventDefault();
    fail(e.message);
  };
  const copy = bytes.slice();
  worker.postMessage({ bytes: copy.buffer } satisfies SheetRequest, [copy.buffer]);
  return reading;
}
