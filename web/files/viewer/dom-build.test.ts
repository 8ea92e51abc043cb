import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { decodeUtf8, decodeUtf8InPieces } from './dom-build';

describe('decodeUtf8InPieces', () => {
  it('gives the whole text in pieces wherever they end, inside a character too', () => {
    fc.assert(
      fc.property(fc.string({ unit: 'grapheme', maxLength: 40 }), fc.integer({ min: 1, max: 200 }), fc.boolean(), (text, size, bom) => {
        const bytes = new TextEncoder().encode(text);
        const all = bom ? new Uint8Array([0xef, 0xbb, 0xbf, ...bytes]) : bytes;
        const { head, rest } = decodeUtf8InPieces(all, size);
        const pieces = [head];
        for (let piece = rest?.() ?? null; piece !== null; piece = rest!()) pieces.push(piece);
        expect(pieces.join('')).toBe(decodeUtf8(all));
        expect(pieces).toHaveLength(Math.max(1, Math.ceil(all.byteLength / size)));
      }),
      { numRuns: 2000 },
    );
  });
});
