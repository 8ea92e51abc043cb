import { describe, expect, it } from 'vitest';
import { ROW_HEIGHT, WINDOW_FROM, rowWindow } from './file-table';

describe('rowWindow', () => {
  it.each([
    // rows, scrollTop, view height, head height -> [first, end)
    [WINDOW_FROM - 1, 5000, 700, 34, [0, WINDOW_FROM - 1]],
    [10_000, 0, 700, 34, [0, 24]],
    // 200 rows down: the rows in view and 3 to spare on either side.
    [10_000, 34 + 200 * ROW_HEIGHT, 700, 34, [197, 224]],
    [10_000, 10_000 * ROW_HEIGHT, 700, 34, [9_996, 10_000]],
    // A search's 300 hits, or a few dozen, are windowed too.
    [WINDOW_FROM, 0, 700, 34, [0, 24]],
    // Before the first measure (no height yet) it draws as if 30 rows were in view.
    [1_000, 0, 0, 34, [0, 33]],
  ])('%i rows scrolled to %i in %i px draw %j', (count, top, view, head, expected) => {
    expect(rowWindow(count, top, view, head)).toEqual(expected);
  });
});
