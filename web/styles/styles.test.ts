import { readdirSync, readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';
import { sheetOverrides } from '../workspace/theme';

const dir = new URL('./sections/', import.meta.url);
const sections = readdirSync(dir).filter((f) => f.endsWith('.css')).sort();
const read = (f: string) => readFileSync(new URL(f, dir), 'utf8');

function block(css: string, selector: string): Record<string, string> {
  const start = css.indexOf(selector + ' {');
  expect(start, selector).toBeGreaterThan(-1);
  const body = css.slice(css.indexOf('{', start) + 1, css.indexOf('}', start));
  return Object.fromEntries(
    body.split(';').map((d) => d.trim()).filter((d) => d.startsWith('--')).map((d) => {
      const i = d.indexOf(':');
      return [d.slice(0, i).trim(), d.slice(i + 1).trim()];
    }),
  );
}

describe('style sheet', () => {
  it('imports every section file once, in file-name order', () => {
    const index = readFileSync(new URL('./index.css', import.meta.url), 'utf8');
    const imported = [...index.matchAll(/@import '\.\/sections\/([^']+)';/g)].map((m) => m[1]);
    expect(imported).toEqual(sections);
  });

  it('gives pastel and natural the same first-paint colours the theme module writes', () => {
    const tokens = read('02-tokens.css');
    const pastel = block(tokens, ':root[data-pallix-theme="pastel"]');
    const natural = block(tokens, ':root[data-pallix-theme="natural"]');
    expect(pastel).toEqual(Object.fromEntries(sheetOverrides.map(([n, p]) => [n, p])));
    expect(natural).toEqual(Object.fromEntries(sheetOverrides.map(([n, , v]) => [n, v])));
  });

  it('draws every hairline as a 1px solid line, never as a bare colour', () => {
    // "border: var(--hair)" alone would parse as a colour with no style: no line.
    for (const f of sections) {
      const bare = read(f).match(/border(-(top|right|bottom|left))?\s*:\s*var\(--hair2?[,)][^;]*;/g) ?? [];
      expect(bare, f).toEqual([]);
    }
  });

  it('names the shell keyframes with the lyvd prefix', () => {
    const css = read('05-workspace.css');
    expect([...css.matchAll(/@keyframes (\S+)/g)].map((m) => m[1])).toEqual(['lyvdPop', 'lyvdSlideL', 'lyvdFadeUp', 'lyvdBreath', 'lyvdScan']);
  });
});
