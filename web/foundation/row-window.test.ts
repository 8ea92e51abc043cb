import { describe, expect, it } from 'vitest';
import { rowWindow, rowWindowOfTops, type RowWindow } from './row-window';

const evenTops = (count: number, h: number) => Array.from({ length: count + 1 }, (_, i) => i * h);

describe('row window over row tops', () => {
  // Rows of one height give the same windows as the fixed-height form.
  it.each([
    [1000, 0, 100, null],
    [1000, 505, 595, null],
    [1000, 9950, 10050, null],
    [3, 0, 900, null],
    [1000, -400, -100, null],
    [50, 2000, 2100, null],
    [0, 0, 100, null],
    [1000, 510, 600, { start: 46, end: 64 }],
    [1000, 540, 630, { start: 46, end: 64 }],
    [10, 0, 100, { start: 0, end: 14 }],
  ])('%i rows, view %i to %i, as rowWindow', (count, top, bottom, current) => {
    expect(rowWindowOfTops(evenTops(count, 10), top, bottom, current as RowWindow | null, 4)).toEqual(rowWindow(count, top, bottom, current as RowWindow | null, 10, 4));
  });

  it('finds rows by their own heights: headings of 30 px among rows of 100 px', () => {
    // Heading, 5 rows, heading, 5 rows, …: 530 px a group.
    const heights = Array.from({ length: 60 }, (_, i) => (i % 6 === 0 ? 30 : 100));
    const tops = [0];
    for (const h of heights) tops.push(tops[tops.length - 1] + h);
    // 1060 to 1160: the second group's end is the third group's heading (index 12, top 1060) and its first row (13, 1090).
    expect(rowWindowOfTops(tops, 1060, 1160, null, 0)).toEqual({ start: 12, end: 14 });
    // A view starting inside row 13 keeps it.
    expect(rowWindowOfTops(tops, 1100, 1150, null, 0)).toEqual({ start: 13, end: 14 });
    expect(rowWindowOfTops(tops, 1100, 1150, null, 2)).toEqual({ start: 11, end: 16 });
  });
});
