import { describe, expect, it } from 'vitest';
import type { Block } from './note-blocks';
import { contentToBlocks, htmlToMarkdown } from './note-paste';

const kinds = (blocks: Block[]) => blocks.map((b) => [b.type, b.text]);

describe('contentToBlocks', () => {
  it('plain text wins over HTML whenever it is not blank', () => {
    expect(kinds(contentToBlocks('# Title\r\n\r\n\r\n\r\n- item', '<h1>Other</h1>'))).toEqual([
      ['h1', 'Title'],
      ['bullet', 'item'],
    ]);
    expect(kinds(contentToBlocks('a\n\n\n\nb', ''))).toEqual([
      ['paragraph', 'a'],
      ['paragraph', 'b'],
    ]);
  });

  it('HTML alone is converted: an h5 heading and a one-item list give an h3 and a bullet', () => {
    expect(kinds(contentToBlocks('  \n', '<h5>Title</h5><ul><li>one</li></ul>'))).toEqual([
      ['h3', 'Title'],
      ['bullet', 'one'],
    ]);
  });

  it('nothing to paste gives no blocks', () => {
    expect(contentToBlocks('', '')).toEqual([]);
    expect(contentToBlocks(' \n', ' <!-- --> ')).toEqual([]);
  });
});

describe('htmlToMarkdown', () => {
  it.each<[string, string, string]>([
    ['headings', '<h1 class="x">A <b>b</b></h1><h2>two\nlines<br>here</h2><h6>six</h6>', '# A **b**\n\n## two lines here\n\n### six'],
    ['lists become bullets', '<ol><li>one</li><li><i>two</i></li></ol><p>after</p>', '- one\n- *two*\n\nafter'],
    ['quotes', '<blockquote>a<br>b</blockquote>c', '> a\n> b\n\nc'],
    ['paragraphs and breaks', '<p>a</p><div>b<br/>c</div><section>d</section><article>e</article>', 'a\n\nb\nc\n\nd\n\ne'],
    ['table rows end paragraphs; cells run together', '<table><tr><td>a</td><td>b</td></tr><tr><td>c</td></tr></table>', 'ab\n\nc'],
    ['comments, scripts and styles go', '<!-- x --><p>a<script>alert("</p>")</script><style>p{}</style>b<SCRIPT src=x></SCRIPT></p>', 'ab'],
    ['clipboard wrapper', '<html><body>\n<!--StartFragment--><meta charset="utf-8"><b>bold</b> text<!--EndFragment-->\n</body></html>', '**bold** text'],
    ['links and wiki spans', '<p><a href="https://x.io">x</a> <span class="bn-wiki" data-note="N">N</span></p>', '[x](https://x.io) [[N]]'],
    ['blank lines collapse', '<p>a</p><p></p><p></p><p>b</p>', 'a\n\nb'],
    ['an unclosed item is reduced to its text', '<ul><li>a<li>b</ul>c', 'ab\n\nc'],
    ['an unclosed heading is reduced to its text', '<h2>a</p>b', 'a\n\nb'],
    ['an unclosed comment stays as text', 'a<!-- b', 'a<!-- b'],
  ])('%s', (_, html, markdown) => {
    expect(htmlToMarkdown(html)).toBe(markdown);
  });

  // Markdown made by one step is text for the steps after it, so escaped
  // markup in a heading, item or quote is neither lost nor decoded twice.
  it.each<[string, string]>([
    ['<h2>Use &lt;div&gt; tags</h2>', '## Use <div> tags'],
    ['<li>&lt;script&gt;x&lt;/script&gt;</li>', '- <script>x</script>'],
    ['<blockquote>a &amp;lt; b</blockquote>', '> a &lt; b'],
    ['<li>&amp;amp;</li>', '- &amp;'],
    ['&am<p>p;', '&amp;'],
  ])('keeps escaped text: %j', (html, markdown) => {
    expect(htmlToMarkdown(html)).toBe(markdown);
  });
});

// A quadratic pass over 1 MB takes minutes; a linear one a second or two even
// on a busy machine, so the generous timeout cannot hide one.
describe('malformed HTML stays linear', { timeout: 30_000 }, () => {
  const items = 20_000;
  const item = (i: number) => `<li class="entry">Item number ${String(i).padStart(5, '0')} with some text</li>`.slice(0, -5);

  it('1 MB with 20,000 unclosed <li> reads as one paragraph of every item in order', () => {
    const html = '<ul>' + Array.from({ length: items }, (_, i) => item(i)).join('') + '</ul>';
    expect(html.length).toBeGreaterThan(1_000_000);
    const blocks = contentToBlocks('', html);
    expect(blocks).toHaveLength(1);
    expect(blocks[0].type).toBe('paragraph');
    const text = blocks[0].text;
    expect(text.startsWith('Item number 00000 with some textItem number 00001')).toBe(true);
    expect(text.endsWith('Item number 19999 with some text')).toBe(true);
    expect(text.match(/Item number/g)).toHaveLength(items);
  });

  // Shapes on which a search from every opening tag to a closing one that
  // never comes would rescan the rest of the text each time.
  it.each<[string, string, (markdown: string) => void]>([
    ['unclosed headings', '<h2>x'.repeat(200_000), (md) => expect(md).toBe('x'.repeat(200_000))],
    ['unclosed quotes', '<blockquote>x'.repeat(80_000), (md) => expect(md).toBe('x'.repeat(80_000))],
    ['unclosed scripts', '<script>x'.repeat(110_000), (md) => expect(md).toBe('x'.repeat(110_000))],
    ['unclosed comments', '<!--x'.repeat(200_000), (md) => expect(md).toBe('<!--x'.repeat(200_000))],
    ['script openings without ">"', '<script '.repeat(125_000), (md) => expect(md).toBe('<script '.repeat(125_000).trimEnd())],
    ['blanks before a non-line-end', 'a' + ' '.repeat(1_000_000) + 'b', (md) => expect(md).toBe('a' + ' '.repeat(1_000_000) + 'b')],
    ['stray closing tags in deep nesting', '<b>'.repeat(150_000) + '</p>'.repeat(100_000), (md) => expect(md).toBe('')],
  ])('%s (about 1 MB)', (_, html, check) => {
    check(htmlToMarkdown(html));
  });
});
