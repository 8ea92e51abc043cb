import { describe, expect, it } from 'vitest';
import { parseBlockDocument } from './note-blocks';
import { frontmatterValue, splitFrontmatter } from './note-frontmatter';
import { cleanNoteTitle, downloadName, NOTE_ICONS, noteFields, noteStatistics, outlineOf, withFrontmatterValue, withTags } from './note-page-model';

describe('cleanNoteTitle', () => {
  it.each([
    ['a/b\\c', 'a b c'],
    ['Plan\tA', 'PlanA'],
    ['  two   blanks \n ', 'two blanks'],
    ['bell\u0007 del\u007f', 'bell del'],
    ['x'.repeat(150), 'x'.repeat(120)],
    ['x'.repeat(119) + '😀', 'x'.repeat(119)], // the cut would split the pair
    ['x'.repeat(118) + '😀', 'x'.repeat(118) + '😀'],
    ['', ''],
  ])('%j becomes %j', (input, want) => {
    expect(cleanNoteTitle(input)).toBe(want);
  });
});

describe('statistics', () => {
  it.each([
    ['# Hello world', 2, 1],
    ['', 0, 1],
    ['---\ntitle: Many words here\n---\n\nOne two', 2, 1],
    ['Before\n\n```js\nconst a = 1;\n```\n\nafter', 2, 1],
    ['See https://example.com/a-b_(c) and [[Link]] - **bold**', 4, 1],
    [Array(401).fill('w').join(' '), 401, 3],
    [Array(400).fill('w').join(' '), 400, 2],
  ])('%j has %i words, %i min', (text, words, minutes) => {
    expect(noteStatistics(text)).toEqual({ words, minutes });
  });
});

describe('outline', () => {
  it('lists the headings in order with their level and position, an empty one as "Untitled"', () => {
    const blocks = parseBlockDocument('# Plan\n\ntext\n\n## Risks\n\n### \n\n- item').blocks;
    expect(outlineOf(blocks)).toEqual([
      { level: 1, text: 'Plan', index: 0 },
      { level: 2, text: 'Risks', index: 1 },
      { level: 3, text: 'Untitled', index: 2 },
    ]);
    expect(outlineOf(parseBlockDocument('just text').blocks)).toEqual([]);
  });
});

describe('front-matter fields', () => {
  it.each([
    ['Hello\n', (t: string) => withTags(t, ['alpha']), '---\ntags:\n  - alpha\n---\n\nHello\n'],
    ['---\ntitle: Weekly sync\n---\n\nHello\n', (t: string) => withFrontmatterValue(t, 'title', null), 'Hello\n'],
    ['---\ntitle: A\ncover: https://x/c.png\n---\n\nB\n', (t: string) => withFrontmatterValue(t, 'cover', ''), '---\ntitle: A\n---\n\nB\n'],
    ['Hello\n', (t: string) => withFrontmatterValue(t, 'icon', '🧠'), '---\nicon: 🧠\n---\n\nHello\n'],
    ['Hello\n', (t: string) => withFrontmatterValue(t, 'title', 'a: b'), '---\ntitle: "a: b"\n---\n\nHello\n'],
  ])('%j becomes %j', (text, edit, want) => {
    expect(edit(text)).toBe(want);
  });

  it('reads icon, cover, tags and title, missing ones empty', () => {
    expect(noteFields('---\nicon: 📌\ncover: vault://c.png\ntags: [a, b]\ntitle: T\n---\n\nx')).toEqual({ icon: '📌', cover: 'vault://c.png', tags: ['a', 'b'], title: 'T' });
    expect(noteFields('x')).toEqual({ icon: '', cover: '', tags: [], title: '' });
    // Read from the head alone, the fields are those of the whole file.
    for (const text of ['---\r\ntitle: CR\r\n---\r\n\r\nbody', '---\ntitle: A\n---', '---\ntitle: A\n---tail\n', '---\nno close\n', '---\n---\ntitle: B\n---\n', '---\rtitle: C\r---\r\rx']) {
      expect(noteFields(text).title, JSON.stringify(text)).toBe(frontmatterValue(splitFrontmatter(text).frontmatter, 'title') ?? '');
    }
  });

  it('offers twenty icons, the calendar, heart and gear with the emoji selector, and names downloads', () => {
    expect(NOTE_ICONS).toHaveLength(20);
    expect(NOTE_ICONS.filter((i) => i.endsWith('\ufe0f'))).toEqual(['🗓️', '❤️', '⚙️']);
    expect([downloadName(' Plan ', 'plan'), downloadName('', 'plan'), downloadName('', '')]).toEqual(['Plan.md', 'plan.md', 'note.md']);
  });
});
