import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { decodeUtf8, decodeUtf8InTwo } from './dom-build';

describe('decodeUtf8InTwo', () => {
  it('gives the whole text in two pieces wherever the head ends, inside a character too', () => {
    fc.assert(
      fc.property(fc.string({ unit: 'grapheme', maxLength: 40 }), fc.nat(200), fc.boolean(), (text, size, bom) => {
        const bytes = new TextEncoder().encode(text);
        const all = bom ? new Uint8Array([0xef, 0xbb, 0xbf, ...bytes]) : bytes;
        const { head, rest } = decodeUtf8InTwo(all, size);
        expect(head + (rest?.() ?? '')).toBe(decodeUtf8(all));
        expect(rest === null).toBe(all.byteLength <= size);
      }),
      { numRuns: 2000 },
    );
  });
});
