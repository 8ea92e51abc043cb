import { describe, expect, it } from 'vitest';
import { drawnRuns, rowWindow, type RowWindow } from './list-window';

// Rows of 10 px and an overscan of 4 (a margin of 2) keep the cases readable.
const win = (count: number, top: number, bottom: number, current: RowWindow | null = null) => rowWindow(count, top, bottom, current, 10, 4);

describe('row window', () => {
  it.each([
    ['the top of a long list', 1000, 0, 100, null, { start: 0, end: 14 }],
    ['mid-list, partly cut rows included', 1000, 505, 595, null, { start: 46, end: 64 }],
    ['the end, held within the count', 1000, 9950, 10050, null, { start: 991, end: 1000 }],
    ['a short list is drawn whole', 3, 0, 900, null, { start: 0, end: 3 }],
    ['the view above the grid', 1000, -400, -100, null, { start: 0, end: 4 }],
    ['the view below the grid', 50, 2000, 2100, null, { start: 46, end: 50 }],
    ['no rows', 0, 0, 100, null, { start: 0, end: 0 }],
    // Kept while the view stays a margin clear of the edges …
    ['a small scroll keeps the window', 1000, 510, 600, { start: 46, end: 64 }, { start: 46, end: 64 }],
    // … and moved once it comes within it, or the count shrank under it.
    ['near the bottom edge it moves', 1000, 540, 630, { start: 46, end: 64 }, { start: 50, end: 67 }],
    ['near the top edge it moves', 1000, 470, 560, { start: 46, end: 64 }, { start: 43, end: 60 }],
    ['a filter shrank the rows', 10, 0, 100, { start: 0, end: 14 }, { start: 0, end: 10 }],
  ])('%s', (_, count, top, bottom, current, expected) => {
    const got = win(count, top, bottom, current);
    expect(got).toEqual(expected);
    if (current && JSON.stringify(current) === JSON.stringify(expected)) expect(got).toBe(current);
  });
});

describe('drawn runs', () => {
  it.each([
    ['the window alone', { start: 10, end: 20 }, null, 100, [[10, 20]]],
    ['an active row inside it adds nothing', { start: 10, end: 20 }, 15, 100, [[10, 20]]],
    ['an active row above it stays drawn, in order', { start: 10, end: 20 }, 2, 100, [[2, 3], [10, 20]]],
    ['an active row below it stays drawn, in order', { start: 10, end: 20 }, 80, 100, [[10, 20], [80, 81]]],
    ['an active row past the count is dropped', { start: 0, end: 5 }, 9, 5, [[0, 5]]],
    ['a window past the count is cut to it', { start: 0, end: 40 }, null, 3, [[0, 3]]],
  ])('%s', (_, window, pinned, count, expected) => {
    expect(drawnRuns(window, pinned, count).map((r) => [r.start, r.end])).toEqual(expected);
  });
});
