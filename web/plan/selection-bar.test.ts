import { describe, expect, it } from 'vitest';
import { barPosition, barQuote, taskTitleOf } from './selection-bar';

describe('the send-to-plan bar', () => {
  it.each([
    [{ left: 500, top: 400 }, { x: 500, y: 354 }],
    [{ left: 1300, top: 400 }, { x: 1140, y: 354 }],
    [{ left: -20, top: 400 }, { x: 8, y: 354 }],
    [{ left: 3, top: 30 }, { x: 8, y: 8 }],
  ])('places a selection at %j at %j in a window 1360 wide', (rect, place) => {
    expect(barPosition(rect, 1360)).toEqual(place);
  });

  it('quotes and sends by characters, never half of one', () => {
    expect(barQuote('x'.repeat(90))).toBe('x'.repeat(90));
    expect(barQuote('x'.repeat(91))).toBe('x'.repeat(87) + '…');
    expect(barQuote('a'.repeat(86) + '😀' + 'a'.repeat(10))).toBe('a'.repeat(86) + '😀…');
    expect(taskTitleOf('  one\n\n two\t three  ')).toBe('one two three');
    const title = taskTitleOf('a'.repeat(299) + '😀' + 'b'.repeat(9));
    expect([Array.from(title).length, title.endsWith('a😀')]).toEqual([300, true]);
  });
});
