// Every character outside ASCII that the built page's own script, style sheet
// and host page can show has an installed font that draws it, and the style
// sheet names the fonts the program depends on for them. (The libraries that
// load later, such as the viewer's, carry code-page tables, not texts.)
import { execFileSync } from 'node:child_process';
import { readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { buildPage, REPO } from './harness';

/** Code points no font is asked for: format and variation selectors, joiners, the byte-order mark. */
const IGNORABLE = /[\u00ad\u034f\u061c\u115f\u1160\u17b4\u17b5\u180b-\u180f\u200b-\u200f\u202a-\u202e\u2060-\u206f\u3164\ufe00-\ufe0f\ufeff\uffa0\ufff0-\ufff8]/u;

/** The characters of a style sheet, its escapes ("\2192") read. */
function cssCharacters(css: string): string {
  return css + css.replace(/\\([0-9a-fA-F]{1,6})\s?/g, (_, hex: string) => String.fromCodePoint(parseInt(hex, 16)));
}

function pageCharacters(dir: string): string[] {
  const html = readFileSync(join(dir, 'index.html'), 'utf8');
  const assets = readdirSync(join(dir, 'assets'));
  // The page's own chunks; the libraries' chunks (lib-*) and the workers of pdf.js and the spreadsheet
  // reader load only with a document, and a worker draws no text.
  const own = assets.filter((f) => /\.js$/.test(f) && !/^(lib-|pdf\.worker|sheet-worker)/.test(f) && f !== 'probe.js');
  const css = assets.filter((f) => f.endsWith('.css'));
  expect(own.length).toBeGreaterThan(0);
  expect(css.length).toBeGreaterThan(0);
  let text = html;
  for (const f of own) text += readFileSync(join(dir, 'assets', f), 'utf8');
  for (const f of css) text += cssCharacters(readFileSync(join(dir, 'assets', f), 'utf8'));
  const chars = new Set<string>();
  for (const c of text) if (c.codePointAt(0)! > 0x7f && !IGNORABLE.test(c)) chars.add(c);
  return [...chars].sort();
}

const hex = (c: string) => c.codePointAt(0)!.toString(16).toUpperCase().padStart(4, '0');

function familiesFor(c: string): string[] {
  const out = execFileSync('fc-list', [`:charset=${hex(c)}`, 'family'], { encoding: 'utf8', timeout: 10_000 });
  return out.split('\n').filter(Boolean);
}

describe("the page's glyphs", () => {
  it('has an installed font for every character the page can show, the buttons of Ask and the viewer among them', async () => {
    const chars = pageCharacters(await buildPage());
    for (const c of ['🎙', '⧗', '＋', '⧉', '⭳']) expect(chars).toContain(c);
    const missing = chars.filter((c) => familiesFor(c).length === 0).map((c) => `U+${hex(c)} ${c}`);
    expect(missing).toEqual([]);
  });

  it("names the families of the program's font packages in the style sheet's stacks", async () => {
    const dir = await buildPage();
    const css = readdirSync(join(dir, 'assets')).filter((f) => f.endsWith('.css')).map((f) => readFileSync(join(dir, 'assets', f), 'utf8')).join('\n');
    const stack = /--font-symbols:([^;}]+)/.exec(css)?.[1] ?? '';
    const named = stack.split(',').map((f) => f.trim().replace(/^['"]|['"]$/g, ''));
    // The fonts of the packages the program depends on, as fontconfig names them.
    const packages = readFileSync(join(REPO, 'packaging/debian-packages.txt'), 'utf8')
      .split('\n')
      .map((l) => l.replace(/#.*/, '').trim())
      .filter((p) => p.startsWith('fonts-') && p !== 'fonts-dejavu-core');
    expect(packages.length).toBeGreaterThan(0);
    for (const pkg of packages) {
      const files = execFileSync('dpkg-query', ['-L', pkg], { encoding: 'utf8', timeout: 10_000 }).split('\n').filter((f) => /\.(ttf|otf|ttc)$/.test(f));
      const families = new Set(files.flatMap((f) => execFileSync('fc-query', ['-f', '%{family}\n', f], { encoding: 'utf8', timeout: 10_000 }).split('\n').flatMap((l) => l.split(','))));
      expect(named.some((n) => families.has(n)), `${pkg} (${[...families].join(', ')}) in ${stack}`).toBe(true);
    }
    // The root stack, which all the text inherits, ends in them.
    expect(css).toMatch(/font-family:\s*var\(--font-sans\),\s*var\(--font-symbols\)/);
  });
});
