import * as XLSX from '@e965/xlsx';
import { describe, expect, it } from 'vitest';
import { firstRows, rowsOf, sheetXmlHead, wholeBook, widenToFull } from './sheet-book';

const long: unknown[][] = [['Quarterly figures'], ['id', 'name', 'team'], ...Array.from({ length: 1_200 }, (_, i) => [i, `p${i}`, i % 5 ? 'crew' : ''])];
long.splice(40, 0, [], []);
// The widest row lies past the first rows.
long[900] = [...long[900], 'extra', new Date(Date.UTC(2025, 0, 2))];
const short = [['name'], ['Mira']];

function book(type: XLSX.BookType, compression: boolean): Uint8Array {
  const b = XLSX.utils.book_new();
  XLSX.utils.book_append_sheet(b, XLSX.utils.aoa_to_sheet(long, { cellDates: true }), 'Long');
  XLSX.utils.book_append_sheet(b, XLSX.utils.aoa_to_sheet(short), 'Short');
  return new Uint8Array(XLSX.write(b, { type: 'array', bookType: type, compression }));
}

describe('firstRows', () => {
  it.each([
    ['xlsx', false],
    ['xlsx', true],
    ['xlsm', true],
    ['xls', false],
    ['ods', true],
  ] as const)('gives each sheet the first rows of the whole book, its title padded as wide: %s, compressed %s', (type, compression) => {
    const bytes = book(type, compression);
    const whole = wholeBook(bytes);
    const head = firstRows(bytes, 100);
    expect(head.SheetNames).toEqual(['Long', 'Short']);
    const all = rowsOf(whole.Sheets.Long);
    const hint = widenToFull(head.Sheets.Long);
    const first = rowsOf(head.Sheets.Long);
    expect(first.length).toBeGreaterThanOrEqual(95);
    expect(first.length).toBeLessThan(110);
    expect(first).toEqual(all.slice(0, first.length));
    expect(first[0]).toHaveLength(5);
    expect(hint).toBeGreaterThanOrEqual(all.length);
    expect(widenToFull(head.Sheets.Short)).toBeNull();
    expect(rowsOf(head.Sheets.Short)).toEqual(rowsOf(whole.Sheets.Short));
  });

  it('cuts a sheet\'s XML after a count of rows and closes it, and leaves one with no more as it is', () => {
    const xml = '<worksheet><sheetData><row r="1"><c r="A1"><v>1</v></c></row><row r="2"/><row r="3"><c><v>3</v></c></row></sheetData><mergeCells/></worksheet>';
    const bytes = new TextEncoder().encode(xml);
    const cut = (rows: number) => new TextDecoder().decode(sheetXmlHead(bytes, rows));
    expect(cut(1)).toBe('<worksheet><sheetData><row r="1"><c r="A1"><v>1</v></c></row></sheetData></worksheet>');
    expect(cut(2)).toBe('<worksheet><sheetData><row r="1"><c r="A1"><v>1</v></c></row><row r="2"/><row r="3"><c><v>3</v></c></row></sheetData></worksheet>');
    expect(sheetXmlHead(bytes, 3)).toBe(bytes);
  });
});
