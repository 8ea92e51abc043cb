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
  ] as const)('gives each sheet the first rows of the whole book, its title padded as wide, and rows from all over it: %s, compressed %s', (type, compression) => {
    const bytes = book(type, compression);
    const whole = wholeBook(bytes);
    const { book: head, spread } = firstRows(bytes, 100, 10);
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
    // In a workbook zip, rows of the whole sheet from past its first rows to near its end, each as it is there.
    const found = (spread.get('Long') ?? []).map((row) => all.findIndex((r) => JSON.stringify(r) === JSON.stringify(row)));
    if (type === 'xls' || type === 'ods') expect(found).toEqual([]);
    else {
      expect(found).toHaveLength(10);
      expect(found.every((i, k) => i > first.length && (k === 0 || i > found[k - 1]))).toBe(true);
      expect(found[9]).toBeGreaterThan(1_000);
    }
    expect(spread.get('Short')).toBeUndefined();
  });

  it('cuts a sheet\'s XML after a count of rows and closes it, and leaves one with no more as it is', () => {
    const xml = '<worksheet><sheetData><row r="1"><c r="A1"><v>1</v></c></row><row r="2"/><row r="3"><c><v>3</v></c></row></sheetData><mergeCells/></worksheet>';
    const bytes = new TextEncoder().encode(xml);
    const cut = (rows: number, spread = 0) => new TextDecoder().decode(sheetXmlHead(bytes, rows, spread).xml);
    expect(cut(1)).toBe('<worksheet><sheetData><row r="1"><c r="A1"><v>1</v></c></row></sheetData></worksheet>');
    expect(cut(2)).toBe('<worksheet><sheetData><row r="1"><c r="A1"><v>1</v></c></row><row r="2"/><row r="3"><c><v>3</v></c></row></sheetData></worksheet>');
    expect(sheetXmlHead(bytes, 3).xml).toBe(bytes);
    // With spread rows from the rest, each whole and numbered after the last row kept.
    const long = new TextEncoder().encode(`<worksheet><sheetData>${Array.from({ length: 20 }, (_, i) => `<row r="${i + 1}"><c><v>${i + 1}</v></c></row>`).join('')}</sheetData></worksheet>`);
    const head = sheetXmlHead(long, 2, 3);
    const kept = [...new TextDecoder().decode(head.xml).matchAll(/<row r="(\d+)"><c><v>(\d+)<\/v><\/c><\/row>/g)].map((m) => [Number(m[1]), Number(m[2])]);
    expect(kept.map(([r]) => r).slice(0, 2)).toEqual([1, 2]);
    expect(kept).toHaveLength(5);
    expect(kept.every(([r, v], k) => r === v && (k === 0 || r > kept[k - 1][0]))).toBe(true);
    expect(head.spreadFrom).toBe(kept[2][0]);
  });
});
