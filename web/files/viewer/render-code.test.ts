import { describe, expect, it } from 'vitest';
import { AUTO_DETECT_LIMIT, HIGHLIGHT_LIMIT, highlightSource } from './render-code';

describe('highlightSource', () => {
  const line = 'export const answer: number = 42; // the answer\n';
  const sized = (n: number) => line.repeat(Math.ceil(n / line.length)).slice(0, n);

  it.each([
    ['a small TypeScript file', 2_000, 'ts', true],
    ['TypeScript at the limit', HIGHLIGHT_LIMIT, 'ts', true],
    ['TypeScript past the limit', HIGHLIGHT_LIMIT + 1, 'ts', false],
    ['an unknown type past the detection limit', AUTO_DETECT_LIMIT + 1, 'weird', false],
    ['plain text', 2_000, 'txt', false],
  ] as const)('%s (%i characters of .%s) is highlighted: %s', async (_name, size, ext, highlighted) => {
    const html = await highlightSource(sized(size), ext);
    if (!highlighted) expect(html).toBeNull();
    else expect(html).toContain('<span class="hljs-keyword">export</span>');
  });
});
