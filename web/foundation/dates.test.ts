import { describe, expect, it } from 'vitest';
import { todayLocal } from './dates';

describe('todayLocal', () => {
  it.each([
    [new Date(2025, 2, 5, 23, 59), '2025-03-05'],
    [new Date(2024, 11, 31, 0, 0), '2024-12-31'],
    [new Date(987, 0, 1, 12), '0987-01-01'],
  ])('%s is %s', (d, text) => {
    expect(todayLocal(d)).toBe(text);
  });
});
