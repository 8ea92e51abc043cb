// The Excel file: the fixed sample table as text cells on the one sheet
// "Outputs".

import { lazyModule } from './lazy-module';
import { SAMPLE_ROWS, SHEET_NAME } from './sample-sheet';

export const loadXlsx = lazyModule(() => import('./lib-xlsx'));

export const XLSX_TYPE = 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet';

export async function buildXlsx(): Promise<Uint8Array> {
  const { utils, write } = await loadXlsx();
  const book = utils.book_new();
  // Strings stay text cells: "1,079" must not become a number.
  utils.book_append_sheet(book, utils.aoa_to_sheet(SAMPLE_ROWS.map((row) => [...row])), SHEET_NAME);
  return new Uint8Array(write(book, { bookType: 'xlsx', type: 'array' }) as ArrayBuffer);
}
