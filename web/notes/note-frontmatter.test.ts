import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import {
  frontmatterTags,
  frontmatterValue,
  looksLikeFrontmatter,
  needsYamlQuotes,
  setFrontmatterTags,
  setFrontmatterValue,
  splitFrontmatter,
} from './note-frontmatter';

describe('splitFrontmatter', () => {
  it.each<[string, string, string]>([
    ['---\ntitle: A\n---\nbody', 'title: A', 'body'],
    ['---\r\ntitle: A\r\n---\r\n\r\nbody\r\n', 'title: A', '\nbody\n'],
    ['---\ntitle: A\n---tail\nbody', 'title: A', 'tail\nbody'],
    ['---\n---x: 1\n---\n', '---x: 1', ''],
    ['---\na: 1\n\n# comment\n  indented\n- item\n---', 'a: 1\n\n# comment\n  indented\n- item', ''],
    // No closing line, a closing line on the second line, or a candidate that is not key lines: no front matter.
    ['---\ntitle: A\n', '', '---\ntitle: A\n'],
    ['---\n---\nx', '', '---\n---\nx'],
    ['---\nno colon\n---\n', '', '---\nno colon\n---\n'],
    ['---\na: 1\nb:c\n---\n', '', '---\na: 1\nb:c\n---\n'],
    ['---\n\n---\n', '', '---\n\n---\n'],
    ['--- \na: 1\n---\n', '', '--- \na: 1\n---\n'],
    ['text\n---\na: 1\n---', '', 'text\n---\na: 1\n---'],
  ])('%j', (file, frontmatter, body) => {
    expect(splitFrontmatter(file)).toEqual({ frontmatter, body });
  });

  it('key lines need a colon followed by whitespace or the line end', () => {
    expect(['a:', 'a: b', 'a b: c', 'a:\tb'].every(looksLikeFrontmatter)).toBe(true);
    expect([':a: b', 'a:b', '#only', '  - x', 'a'].some(looksLikeFrontmatter)).toBe(false);
  });
});

describe('single keys', () => {
  it.each<[string, string, string | undefined]>([
    ['title: Plain', 'title', 'Plain'],
    ['title:   spaced  ', 'title', 'spaced'],
    ['title: "a: \\"b\\" \\u00e9"', 'title', 'a: "b" é'],
    ["title: 'single'", 'title', 'single'],
    ['title: "broken', 'title', 'broken'],
    ['title: it\'s"', 'title', "it's"],
    ['subtitle: x\ntitle: y', 'title', 'y'],
    ['title: first\ntitle: second', 'title', 'first'],
    ['title:\nicon: x', 'title', ''],
    [' title: indented', 'title', undefined],
    ['titles: x', 'title', undefined],
    ['a.b: literal key', 'a.b', 'literal key'],
  ])('frontmatterValue(%j, %j)', (fm, key, value) => {
    expect(frontmatterValue(fm, key)).toBe(value);
  });

  it.each<[string, string, string | undefined, string]>([
    ['title: A\nicon: 📝', 'title', undefined, 'icon: 📝'],
    ['icon: 📝\ntitle: A', 'title', '', 'icon: 📝'],
    ['icon: 📝\ntitle: A\n\n', 'none', undefined, 'icon: 📝\ntitle: A'],
    ['', 'title', undefined, ''],
    ['', 'title', 'A: B', 'title: "A: B"'],
    ['icon: x', 'title', 'Plain', 'icon: x\ntitle: Plain'],
    ['title: old\n  nested: kept\nicon: x', 'title', 'new', 'title: new\n  nested: kept\nicon: x'],
    ['title: a', 'title', ' lead', 'title: " lead"'],
    // A line end written raw would end the key line and lose the whole front matter.
    ['title: a', 'title', 'two\nlines', 'title: "two\\nlines"'],
  ])('setFrontmatterValue(%j, %j, %j)', (fm, key, value, result) => {
    expect(setFrontmatterValue(fm, key, value)).toBe(result);
  });

  it('any value set reads back as itself, and the front matter stays valid', () => {
    fc.assert(
      fc.property(fc.string({ minLength: 1, unit: fc.constantFrom('a', ' ', ':', '#', '"', "'", '\\', '\n', '\t', '[', 'é', '-', '|') }), (value) => {
        const fm = setFrontmatterValue('icon: x', 'title', value);
        expect(frontmatterValue(fm, 'title')).toBe(value.trim() === value || needsYamlQuotes(value) ? value : value.trim());
        expect(splitFrontmatter(`---\n${fm}\n---\nbody`).frontmatter).toBe(fm);
      }),
    );
  });
});

describe('tags', () => {
  it.each<[string, string[]]>([
    ['tags: [a, \'b c\', "d,e", ""]', ['a', 'b c', 'd', 'e']],
    ['tags: [a, \'b\', "c"]', ['a', 'b', 'c']],
    ['tags: one, two', ['one, two']],
    ['tags:\n  - a\n  -   "b: c"\n  -\n  - \'d\'\nnext: 1\n  - e', ['a', 'b: c', 'd']],
    ['tags:\n- not indented', []],
    ['tags : [x]', ['x']],
    ['title: t', []],
    ['', []],
    ['tags: []', []],
  ])('frontmatterTags(%j)', (fm, tags) => {
    expect(frontmatterTags(fm)).toEqual(tags);
  });

  it.each<[string, string[], string]>([
    ['title: T', [], 'title: T\ntags: []'],
    ['', [' a ', '', '#b', 'c d'], 'tags:\n  - a\n  - "#b"\n  - c d'],
    ['tags:\n  - old\n  - older\ntitle: T\ntags: [x]\n', ['n'], 'title: T\ntags:\n  - n'],
    ['\ntags: [x]\n\ntitle: T', [], 'title: T\ntags: []'],
  ])('setFrontmatterTags(%j, %j)', (fm, tags, result) => {
    expect(setFrontmatterTags(fm, tags)).toBe(result);
  });

  it('tags set read back trimmed, without empty ones', () => {
    fc.assert(
      fc.property(fc.array(fc.string({ unit: fc.constantFrom('a', ' ', ',', '#', '"', "'", ':', '-', '[', ']', '\n') })), (tags) => {
        const fm = setFrontmatterTags('title: T', tags);
        expect(frontmatterTags(fm)).toEqual(tags.map((t) => t.trim()).filter((t) => t !== ''));
        expect(frontmatterValue(fm, 'title')).toBe('T');
      }),
    );
  });
});
