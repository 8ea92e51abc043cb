// The fixed sample table of the spreadsheet preview and the Excel file: the
// same for every document, whose own content never reaches it.

/** Columns A to D of rows 1 to 5. */
export const SAMPLE_ROWS: readonly (readonly string[])[] = [
  ['Region', 'Q2', 'Q3 (fcast)', 'Δ'],
  ['North', '420', '510', '+21%'],
  ['EMEA', '280', '305', '+9%'],
  ['APAC', '190', '264', '+39%'],
  ['Total', '890', '1,079', '+21%'],
];

export const SAMPLE_COLUMNS: readonly string[] = ['A', 'B', 'C', 'D'];
export const SHEET_NAME = 'Outputs';
export const SHEET_TABS: readonly string[] = ['Assumptions', 'Drivers', SHEET_NAME, 'Summary'];
