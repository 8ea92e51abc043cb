import { describe, expect, it } from 'vitest';
import { RowHeights } from './row-heights';

describe('row heights found by drawing', () => {
  it('stands rows not drawn at the guess, then at the mean of those drawn', () => {
    const h = new RowHeights(20);
    expect(h.tops(3)).toEqual([0, 20, 40, 60]);
    expect(h.set(1, 50)).toBe(true);
    expect(h.set(3, 30)).toBe(true);
    // Rows 0 and 2 stand at the mean 40; row 3 is past the list's end and only counts toward the mean.
    expect(h.tops(3)).toEqual([0, 40, 90, 130]);
    expect(h.tops(0)).toEqual([0]);
  });

  it('a row drawn again at another height replaces its height; the same height or a bad one changes nothing', () => {
    const h = new RowHeights(20);
    h.set(0, 10);
    expect(h.set(0, 10)).toBe(false);
    expect(h.set(0, 30)).toBe(true);
    expect(h.stand()).toBe(30);
    for (const [index, height] of [[-1, 5], [1.5, 5], [2, NaN], [2, -3], [2, Infinity]]) expect(h.set(index, height)).toBe(false);
    expect(h.tops(3)).toEqual([0, 30, 60, 90]);
  });
});
