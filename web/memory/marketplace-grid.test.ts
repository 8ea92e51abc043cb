import { describe, expect, it } from 'vitest';
import { CARD_GAP, CARD_HEIGHT, gridColumns, gridSlice, gridWindow } from './marketplace-grid';

const STRIDE = CARD_HEIGHT + CARD_GAP;

describe('marketplace grid window', () => {
  it.each([
    [0, 1],
    [299, 1],
    [300, 1],
    [613, 1],
    [614, 2],
    [1044, 3],
    [1256, 4],
  ])('fits %i px into %i columns of at least 300 px', (width, columns) => {
    expect(gridColumns(width)).toBe(columns);
  });

  it('draws the rows in view and two more each side, the rest as padding of the same height', () => {
    // 100 cards in 3 columns: 34 rows, the last one short.
    const win = gridWindow(100, 3, 10 * STRIDE, 12 * STRIDE, null);
    expect(win.rows).toEqual({ start: 8, end: 14 });
    const slice = gridSlice(100, win);
    expect(slice).toEqual({ first: 24, last: 42, padTop: 8 * STRIDE, padBottom: 20 * STRIDE });
    const drawnRows = Math.ceil((slice.last - slice.first) / 3);
    // Drawn and stood-in rows add up to the whole grid's height.
    expect(slice.padTop + drawnRows * STRIDE + slice.padBottom - CARD_GAP).toBe(34 * STRIDE - CARD_GAP);
  });

  it('keeps its window while the view stays inside it, and answers a new one otherwise', () => {
    const win = gridWindow(100, 3, 10 * STRIDE, 12 * STRIDE, null);
    expect(gridWindow(100, 3, 10 * STRIDE + 40, 12 * STRIDE + 40, win)).toBe(win);
    expect(gridWindow(100, 2, 10 * STRIDE, 12 * STRIDE, win)).not.toBe(win);
    expect(gridWindow(100, 3, 20 * STRIDE, 22 * STRIDE, win).rows.start).toBe(18);
  });

  it('leaves a window a shorter list no longer reaches, down to none', () => {
    const deep = gridWindow(100, 3, 30 * STRIDE, 32 * STRIDE, null);
    // Seven cards seen from the old scroll offset: the last rows there are.
    expect(gridSlice(7, gridWindow(7, 3, 30 * STRIDE, 32 * STRIDE, deep))).toEqual({ first: 3, last: 7, padTop: STRIDE, padBottom: 0 });
    // Once the view is measured again at the top, all seven.
    expect(gridSlice(7, gridWindow(7, 3, 0, 2 * STRIDE, deep))).toEqual({ first: 0, last: 7, padTop: 0, padBottom: 0 });
    expect(gridSlice(0, deep)).toEqual({ first: 0, last: 0, padTop: 0, padBottom: 0 });
  });
});
