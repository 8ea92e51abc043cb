// What the list editor does with cell values, per column type: reading and
// storing amounts, the messages under cells, ordering, totals, and the value
// that a date field can show. All cell values are text; nothing here stops a
// value from being stored.

import type { ColumnType, ListColumn } from './typed-list';

/**
 * The amount of a number or money cell: every character other than digits,
 * "." and "-" is dropped, and what is left must read as one number as a
 * whole (‘$1,234.50’ is 1234.5; ‘1.2.3’ and ‘1-2’ are not numbers).
 */
export function parseAmount(text: string): number {
  const left = (text ?? '').replace(/[^0-9.-]/g, '');
  if (left === '' || left === '-' || left === '.' || left === '-.') return NaN;
  return /^-?(?:\d+\.?\d*|\.\d+)$/.test(left) ? Number(left) : NaN;
}

/** The text stored for a number or money cell: the shortest form of its amount, or the input trimmed. */
export function normalizeAmount(text: string): string {
  const amount = parseAmount(text);
  return Number.isFinite(amount) ? String(amount) : (text ?? '').trim();
}

const ISO_DATE_SHAPE = /^\d{4}-\d{2}-\d{2}$/;

export const URL_EXAMPLE = 'https://example.com';

/** The message to show under a cell, or undefined. */
export function validateCell(column: Pick<ListColumn, 'type'>, text: string): string | undefined {
  const value = (text ?? '').trim();
  if (value === '') return undefined;
  switch (column.type) {
    case 'number':
      return Number.isFinite(parseAmount(value)) ? undefined : 'Enter a number, like 42';
    case 'money':
      return Number.isFinite(parseAmount(value)) ? undefined : 'Enter an amount, like 12.50';
    case 'date':
      return ISO_DATE_SHAPE.test(value) || !Number.isNaN(Date.parse(value)) ? undefined : 'Pick a date, or type it as 2026-07-06';
    case 'url':
      return isWebAddress(value) ? undefined : 'Add the full web address, like ' + URL_EXAMPLE;
    default:
      return undefined;
  }
}

/** Whether the text, with "https://" put in front when it names no scheme, is an absolute URL whose host has a ".". */
export function isWebAddress(text: string): boolean {
  const value = text ?? '';
  const address = /^[A-Za-z][A-Za-z0-9+.-]*:\/\//.test(value) ? value : 'https://' + value;
  try {
    const host = new URL(address).hostname;
    return host !== '' && host.includes('.');
  } catch {
    return false;
  }
}

/** The leading number of a text (after blanks: a sign, a decimal number with exponent, or Infinity); minus infinity when there is none. */
function leadingNumber(text: string): number {
  const value = Number.parseFloat(text ?? '');
  return Number.isNaN(value) ? -Infinity : value;
}

function dateInstant(text: string): number {
  const value = Date.parse(text ?? '');
  return Number.isNaN(value) ? -Infinity : value;
}

const collator = new Intl.Collator(undefined, { numeric: true, sensitivity: 'base' });

function difference(a: number, b: number): number {
  return a === b ? 0 : a - b;
}

/**
 * Order of two cells of a column type for sorting (negative, zero, positive).
 * Cells without a number or date come before all others in ascending order.
 */
export function compareCells(a: string, b: string, type: ColumnType): number {
  switch (type) {
    case 'number':
    case 'money':
      return difference(leadingNumber(a), leadingNumber(b));
    case 'date':
      return difference(dateInstant(a), dateInstant(b));
    default:
      return collator.compare(a ?? '', b ?? '');
  }
}

/** The sum of the leading numbers of a column's cells; cells without one add nothing. */
export function sumColumn(rows: readonly (readonly string[])[], index: number): number {
  let sum = 0;
  for (const row of rows) {
    const value = Number.parseFloat(row[index] ?? '');
    if (!Number.isNaN(value)) sum += value;
  }
  return sum;
}

const moneyFormat = new Intl.NumberFormat('en-US', { style: 'currency', currency: 'USD' });
const numberFormat = new Intl.NumberFormat('en-US', { maximumFractionDigits: 4 });

/** ‘$1,234.50’; empty text for a value that is not a number. */
export function formatMoneyTotal(value: number): string {
  return typeof value === 'number' && !Number.isNaN(value) ? moneyFormat.format(value) : '';
}

/** ‘1,234.5’: grouped, at most four fraction digits; empty text for a value that is not a number. */
export function formatNumberTotal(value: number): string {
  return typeof value === 'number' && !Number.isNaN(value) ? numberFormat.format(value) : '';
}

/** The column that shows "Total": the first that is neither number nor money, else the first. */
export function totalsLabelColumn(columns: readonly Pick<ListColumn, 'type'>[]): number {
  const index = columns.findIndex((column) => column.type !== 'number' && column.type !== 'money');
  return index < 0 ? 0 : index;
}

// ---------------------------------------------------------------------------
// Date cells and the platform's date field

function isCalendarDay(year: number, month: number, day: number): boolean {
  if (year < 1 || month < 1 || month > 12 || day < 1) return false;
  const days = new Date(Date.UTC(2000, month, 0)).getUTCDate(); // length of the month in a leap year
  if (month === 2 && day === 29) return (year % 4 === 0 && year % 100 !== 0) || year % 400 === 0;
  return day <= days;
}

function pad(value: number, width: number): string {
  return String(value).padStart(width, '0');
}

/**
 * The value to give the platform's date field for a stored cell: the cell
 * itself when it is a real year-month-day date, the same day in that form
 * when the platform's date parsing reads another form (‘July 6, 2026’), and
 * empty text when the field cannot show it.
 */
export function dateFieldValue(stored: string): string {
  const value = (stored ?? '').trim();
  if (ISO_DATE_SHAPE.test(value)) {
    return isCalendarDay(+value.slice(0, 4), +value.slice(5, 7), +value.slice(8, 10)) ? value : '';
  }
  if (value === '') return '';
  const instant = Date.parse(value);
  if (Number.isNaN(instant)) return '';
  const date = new Date(instant);
  const year = date.getFullYear();
  if (year < 1 || year > 9999) return '';
  return pad(year, 4) + '-' + pad(date.getMonth() + 1, 2) + '-' + pad(date.getDate(), 2);
}

const shownDay = new Intl.DateTimeFormat(undefined, { year: 'numeric', month: '2-digit', day: '2-digit', timeZone: 'UTC' });

// Formatting is slow next to a lookup, and a grid redraws the same days on every filter key.
const shownDays = new Map<string, string>();

/** A date field's value (yyyy-mm-dd) as the field shows it in the user's locale; other text as it is. */
export function dateShown(fieldValue: string): string {
  if (!ISO_DATE_SHAPE.test(fieldValue)) return fieldValue;
  let shown = shownDays.get(fieldValue);
  if (shown === undefined) {
    const day = new Date(0);
    day.setUTCFullYear(+fieldValue.slice(0, 4), +fieldValue.slice(5, 7) - 1, +fieldValue.slice(8, 10));
    shown = shownDay.format(day);
    if (shownDays.size >= 4096) shownDays.clear();
    shownDays.set(fieldValue, shown);
  }
  return shown;
}

/**
 * The text to store when a date field commits. A field that still shows what
 * `dateFieldValue` gave it has not been changed by the user, so the stored
 * text stays as it was: a value the field cannot show (‘next week’,
 * ‘July 6, 2026’) is not lost merely because the cell got and lost the focus.
 */
export function commitDateField(stored: string, fieldValue: string): string {
  const current = stored ?? '';
  return fieldValue === dateFieldValue(current) ? current : fieldValue;
}
