import { describe, expect, it } from 'vitest';
import { isSafeSegment } from './safe-paths';

describe('isSafeSegment', () => {
  it.each([
    ['rb-m5c2x1a0-1k9zq', true],
    ['brief-asr', true],
    ['Std_2.v1', true],
    ['7', true],
    ['', false],
    ['.', false],
    ['..', false],
    ['.seeded', false],
    ['a..b', false],
    ['../../notes/x', false],
    ['notes/x', false],
    ['a\\b', false],
    ['-lead', false],
    ['a b', false],
    ['tab\there', false],
    ['line\nbreak', false],
    ['nul\u0000', false],
    ['caf\u00e9', false],
    [null, false],
    [12, false],
  ])('%j → %s', (segment, ok) => {
    expect(isSafeSegment(segment)).toBe(ok);
  });
});
