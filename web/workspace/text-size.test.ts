import { describe, expect, it } from 'vitest';
import { parseStoredZoom, stepZoom, zoomPercent } from './text-size';

describe('text size', () => {
  it.each([
    [null, 1],
    ['', 1],
    ['1.2', 1.2],
    ['0.8', 0.8],
    ['1.6', 1.6],
    ['2', 1],
    ['0.79', 1],
    ['big', 1],
    ['NaN', 1],
    ['Infinity', 1],
  ])('a stored %j starts at %d', (stored, value) => {
    expect(parseStoredZoom(stored)).toBe(value);
  });

  it('steps by exact tenths and stops at the limits', () => {
    expect(stepZoom(0.8, 0.1)).toBe(0.9);
    let up = 1;
    const seen: number[] = [];
    for (let i = 0; i < 8; i++) seen.push((up = stepZoom(up, 0.1)));
    expect(seen).toEqual([1.1, 1.2, 1.3, 1.4, 1.5, 1.6, 1.6, 1.6]);
    let down = 1;
    const fell: number[] = [];
    for (let i = 0; i < 4; i++) fell.push((down = stepZoom(down, -0.1)));
    expect(fell).toEqual([0.9, 0.8, 0.8, 0.8]);
    // Every stored step reads back as the same value.
    for (const v of [...seen, ...fell]) expect(parseStoredZoom(String(v))).toBe(v);
  });

  it('shows whole percentages', () => {
    expect([1, 0.9, 1.1, 1.6, 0.8].map(zoomPercent)).toEqual(['100%', '90%', '110%', '160%', '80%']);
  });
});
