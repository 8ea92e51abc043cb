import { describe, expect, it } from 'vitest';
import { frontmatterEntries, splitFrontmatter } from './front-matter';

describe('frontmatterEntries', () => {
  it.each<[string, string, Array<[string, string]>]>([
    ['scalars, unquoted', 'title: Welcome\nicon: "🧭"\nsummary: \'a: b\'', [['title', 'Welcome'], ['icon', '🧭'], ['summary', 'a: b']]],
    ['an inline list', 'tags: [onboarding, "hand book", \'x\']', [['tags', 'onboarding, hand book, x']]],
    ['items under an empty key', 'tags:\n  - one\n  - "two"\nnext: 3', [['tags', 'one, two'], ['next', '3']]],
    ['a folded value and comments', '# made by hand\ndescription: first\n  second line\n\nempty:', [['description', 'first second line'], ['empty', '']]],
    ['a value with colons', 'url: https://x.io/a:b', [['url', 'https://x.io/a:b']]],
  ])('%s', (_label, text, entries) => {
    expect(frontmatterEntries(text).map((e) => [e.key, e.value])).toEqual(entries);
  });

  it('reads what splitFrontmatter finds, CR LF included', () => {
    const { frontmatter, body } = splitFrontmatter('---\r\ntitle: T\r\ntags: [a]\r\n---\r\n# T\r\n');
    expect(frontmatterEntries(frontmatter)).toEqual([{ key: 'title', value: 'T' }, { key: 'tags', value: 'a' }]);
    expect(body).toBe('# T\n');
  });
});
