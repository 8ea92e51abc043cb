import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import {
  commitDateField,
  compareCells,
  dateFieldValue,
  dateShown,
  formatMoneyTotal,
  formatNumberTotal,
  isWebAddress,
  normalizeAmount,
  parseAmount,
  sumColumn,
  totalsLabelColumn,
  validateCell,
} from './list-cell-values';
import type { ColumnType } from './typed-list';

describe('amounts', () => {
  it.each<[string, number]>([
    ['$1,234.50', 1234.5],
    ['12 apples', 12],
    ['1e5', 15],
    ['-0.5', -0.5],
    ['.5', 0.5],
    ['7.', 7],
    ['007', 7],
    ['1.2.3', NaN],
    ['1-2', NaN],
    ['--1', NaN],
    ['-', NaN],
    ['.', NaN],
    ['-.', NaN],
    ['abc', NaN],
    ['', NaN],
  ])('parseAmount(%j)', (text, amount) => {
    expect(parseAmount(text)).toBe(amount);
  });

  it.each<[string, string]>([
    ['$1,234.50', '1234.5'],
    ['007', '7'],
    ['-0', '0'],
    ['  abc  ', 'abc'],
    ['1-2', '1-2'],
    ['1000000000000000000000', '1e+21'],
    ['0.0000001', '1e-7'],
    ['0.1', '0.1'],
  ])('normalizeAmount(%j)', (text, stored) => {
    expect(normalizeAmount(text)).toBe(stored);
  });

  it('a stored amount is stored again unchanged', () => {
    fc.assert(
      fc.property(fc.string({ unit: fc.constantFrom('1', '0', '.', '-', '$', ',', 'a', ' ', 'e') }), (text) => {
        const once = normalizeAmount(text);
        expect(normalizeAmount(once)).toBe(once);
      }),
    );
  });
});

describe('validateCell', () => {
  it.each<[ColumnType, string, string | undefined]>([
    ['number', '  ', undefined],
    ['number', '42', undefined],
    ['number', 'abc', 'Enter a number, like 42'],
    ['money', '$12.50', undefined],
    ['money', '1.2.3', 'Enter an amount, like 12.50'],
    ['date', '2026-13-45', undefined],
    ['date', 'July 6, 2026', undefined],
    ['date', 'next week', 'Pick a date, or type it as 2026-07-06'],
    ['url', 'example.com/x', undefined],
    ['url', 'ftp://files.example.org', undefined],
    ['url', 'localhost', 'Add the full web address, like https://example.com'],
    ['url', 'http://', 'Add the full web address, like https://example.com'],
    ['text', 'anything', undefined],
    ['checkbox', 'maybe', undefined],
    ['select', 'Other', undefined],
  ])('%s %j', (type, text, message) => {
    expect(validateCell({ type }, text)).toBe(message);
  });

  it.each<[string, boolean]>([
    ['https://a.b', true],
    ['HTTPS://Example.COM/path?q', true],
    ['a.b', true],
    ['mailto:x@y.z', true], // read as https://mailto:x@y.z, a user name and a host
    ['https://nodot', false],
    ['', false],
    ['http://[::1]/', false],
    ['https://exa mple.com', false],
  ])('isWebAddress(%j) is %s', (text, yes) => {
    expect(isWebAddress(text)).toBe(yes);
  });
});

describe('ordering and totals', () => {
  const sortColumn = (cells: string[], type: ColumnType, direction = 1) =>
    cells.map((cell, i) => ({ cell, i })).sort((a, b) => direction * compareCells(a.cell, b.cell, type)).map(({ cell }) => cell);

  it('numbers: cells without a leading number first, in their stored order', () => {
    expect(sortColumn(['10', '', 'abc', '1234.5', '2', ' '], 'number')).toEqual(['', 'abc', ' ', '2', '10', '1234.5']);
    expect(sortColumn(['10', '', '2'], 'money', -1)).toEqual(['10', '2', '']);
    expect(sortColumn(['1e3', '-Infinity', 'Infinity', '12abc', '+5'], 'number')).toEqual(['-Infinity', '+5', '12abc', '1e3', 'Infinity']);
  });

  it('dates by instant, unreadable ones first', () => {
    expect(sortColumn(['2026-07-06', 'soon', '2025-01-01', ''], 'date')).toEqual(['soon', '', '2025-01-01', '2026-07-06']);
  });

  it('text-like columns by locale with numeric runs, ignoring case and accents', () => {
    expect(sortColumn(['Item 10', 'item 2', 'Éclair', 'eclair', ''], 'text')).toEqual(['', 'Éclair', 'eclair', 'item 2', 'Item 10']);
    expect(sortColumn(['true', 'false', '', 'true'], 'checkbox')).toEqual(['', 'false', 'true', 'true']);
  });

  it('totals', () => {
    const rows = [['1234.5'], ['abc'], ['1-2'], [], ['12abc'], ['$5']];
    expect(sumColumn(rows, 0)).toBe(1247.5);
    expect(sumColumn([['1234.5'], ['abc'], ['1-2']], 0)).toBe(1235.5);
    expect(formatMoneyTotal(1234.5)).toBe('$1,234.50');
    expect(formatMoneyTotal(NaN)).toBe('');
    expect(formatNumberTotal(1234.5)).toBe('1,234.5');
    expect(formatNumberTotal(1 / 3)).toBe('0.3333');
    expect(formatNumberTotal(NaN)).toBe('');
    expect(totalsLabelColumn([{ type: 'number' }, { type: 'money' }, { type: 'date' }, { type: 'text' }])).toBe(2);
    expect(totalsLabelColumn([{ type: 'number' }, { type: 'money' }])).toBe(0);
  });
});

describe('date cells in the date field', () => {
  it.each<[string, string]>([
    ['2026-07-06', '2026-07-06'],
    [' 2024-02-29 ', '2024-02-29'],
    ['2026-02-29', ''],
    ['2026-13-45', ''],
    ['July 6, 2026', '2026-07-06'],
    ['next week', ''],
    ['', ''],
  ])('dateFieldValue(%j) is %j', (stored, shown) => {
    expect(dateFieldValue(stored)).toBe(shown);
  });

  it('shows a field value as that calendar day in the locale, and other text as it is', () => {
    // The day itself, whatever the time zone: no shift to the day before.
    expect(dateShown('2026-07-06').split(/\D+/).filter(Boolean).sort()).toEqual(['06', '07', '2026']);
    expect(dateShown('2026-12-31')).toContain('31');
    for (const text of ['next week', '', '2026-7-6']) expect(dateShown(text)).toBe(text);
  });

  // The field holds an empty value for what it cannot show; getting and
  // losing the focus must not turn that into an empty cell.
  it.each<[string, string, string]>([
    ['next week', '', 'next week'],
    ['2026-13-45', '', '2026-13-45'],
    ['July 6, 2026', '2026-07-06', 'July 6, 2026'],
    ['July 6, 2026', '2026-07-09', '2026-07-09'],
    ['2026-07-06', '2026-07-06', '2026-07-06'],
    ['2026-07-06', '', ''],
    ['', '2026-01-02', '2026-01-02'],
  ])('commitDateField(%j, %j) stores %j', (stored, field, result) => {
    expect(commitDateField(stored, field)).toBe(result);
  });
});
