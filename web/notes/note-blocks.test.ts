import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import {
  blocksToMarkdown,
  composeBlockDocument,
  markdownToBlocks,
  newBlockId,
  parseBlockDocument,
  tableToMarkdown,
  blockToMarkdown,
  isListType,
  type Block,
  type BlockDocument,
  type ColumnAlign,
} from './note-blocks';

type Plain = Omit<Block, 'id'>;

/** A block without its id, and with the stated defaults spelled out the same way. */
function plain(block: Block): Plain {
  const { id: _id, ...rest } = block;
  const out: Plain = { ...rest };
  if (out.depth === 0) delete out.depth;
  if (out.lang === '') delete out.lang;
  if (out.emoji === '') delete out.emoji;
  if (out.color === '') delete out.color;
  if (out.type === 'toggle') out.collapsed = out.collapsed ?? false;
  return out;
}

const read = (body: string) => markdownToBlocks(body).map(plain);
const write = (blocks: Plain[]) => blocksToMarkdown(blocks.map((b) => ({ id: 'x', ...b })));

describe('markdownToBlocks', () => {
  it.each<[string, string, Plain[]]>([
    ['headings', '# One\n##   Two  \n### Three\n#### Four\n#nospace', [
      { type: 'h1', text: 'One' },
      { type: 'h2', text: 'Two' },
      { type: 'h3', text: 'Three' },
      { type: 'paragraph', text: '#### Four\n#nospace' },
    ]],
    ['lists with depth', '- a\n\t* b\n   + c\n    1) d\n2. e\n- [ ] f\n  - [X] g\n-[x] h', [
      { type: 'bullet', text: 'a' },
      { type: 'bullet', text: 'b', depth: 1 },
      { type: 'bullet', text: 'c', depth: 1 },
      { type: 'numbered', text: 'd', depth: 2 },
      { type: 'numbered', text: 'e' },
      { type: 'todo', text: 'f', checked: false },
      { type: 'todo', text: 'g', checked: true, depth: 1 },
      { type: 'paragraph', text: '-[x] h' },
    ]],
    ['dividers', '---\n***  \n___\n-*-\n--', [
      { type: 'divider', text: '' },
      { type: 'divider', text: '' },
      { type: 'divider', text: '' },
      { type: 'paragraph', text: '-*-\n--' },
    ]],
    ['quote and callouts', '> a\n>b\n> [!TIP] 💡 color=green\n> body\n>\n> [!x]\n>\n\n>   deep', [
      { type: 'quote', text: 'a\nb' },
      { type: 'callout', text: 'body\n\n[!x]', kind: 'TIP', emoji: '💡', color: 'green' },
      { type: 'quote', text: '  deep' },
    ]],
    ['callout colour words', '> [!NOTE]color=red\n\n>[!WARNING]   ⚠️  careful   \n\n> [!N] a xcolor=red color=b1\n> [!NOTE] a later header is text', [
      { type: 'callout', text: '', color: 'red' },
      { type: 'callout', text: '', kind: 'WARNING', emoji: '⚠️  careful' },
      { type: 'callout', text: '[!NOTE] a later header is text', kind: 'N', emoji: 'a xcolor=red color=b1' },
    ]],
    ['code', '```  js \nlet a;\n\n```not closing\n```  \n```\nunclosed\n', [
      { type: 'code', text: 'let a;\n\n```not closing', lang: 'js' },
      { type: 'code', text: 'unclosed\n' },
    ]],
    ['toggle', '<DETAILS open>\n<Summary>Hi <b>you</b></SUMMARY>  \n\nbody\n\n- x\n\n</details>\n<details>\nno summary\n', [
      { type: 'toggle', text: 'Hi **you**', collapsed: false, rows: [['body\n\n- x']] },
      { type: 'toggle', text: '', collapsed: true, rows: [['no summary']] },
    ]],
    ['images', '![alt](vault://files/a.png)  \n![](x)\n![a](b) and ![c](d)\n![x](<a)b \\<c\\> \\\\>)', [
      { type: 'image', text: 'vault://files/a.png', rows: [['alt']] },
      { type: 'image', text: 'x', rows: [['']] },
      { type: 'paragraph', text: '![a](b) and ![c](d)' },
      { type: 'image', text: 'a)b <c> \\', rows: [['x']] },
    ]],
    ['table', ' | a | b\\|c |\n|:--|--:|\n| 1 |\n|2|3|4|\nafter', [
      { type: 'table', text: '', rows: [['a', 'b|c'], ['1'], ['2', '3', '4']], align: ['left', 'right'] },
      { type: 'paragraph', text: 'after' },
    ]],
    ['pipe rows without a separator', '| a |\n| b |\ntext', [
      { type: 'paragraph', text: '| a |' },
      { type: 'paragraph', text: '| b |\ntext' },
    ]],
    ['paragraph keeps its lines as they are', '  lead\ntrail  \n\tmore\n\n\nnext\n# head', [
      { type: 'paragraph', text: '  lead\ntrail  \n\tmore' },
      { type: 'paragraph', text: 'next' },
      { type: 'h1', text: 'head' },
    ]],
    ['line ends of every kind', 'a\r\nb\rc\n\r\n- d', [
      { type: 'paragraph', text: 'a\nb\nc' },
      { type: 'bullet', text: 'd' },
    ]],
  ])('%s', (_, body, blocks) => {
    expect(read(body)).toEqual(blocks);
  });
});

describe('blocksToMarkdown', () => {
  it.each<[string, Plain[], string]>([
    ['list items on consecutive lines, other blocks a blank line apart', [
      { type: 'bullet', text: 'a' },
      { type: 'numbered', text: 'b', depth: 2 },
      { type: 'todo', text: 'c', checked: true, depth: 1 },
      { type: 'todo', text: 'd' },
      { type: 'paragraph', text: 'p' },
      { type: 'h2', text: 'h' },
    ], '- a\n    1. b\n  - [x] c\n- [ ] d\n\np\n\n## h'],
    ['a leading divider as ***', [{ type: 'divider', text: '' }, { type: 'divider', text: '' }], '***\n\n---'],
    ['quote and callouts', [
      { type: 'quote', text: 'a\n\nb' },
      { type: 'callout', text: 'x\ny', emoji: '⚠️', color: 'red' },
      { type: 'callout', text: '' },
    ], '> a\n> \n> b\n\n> [!NOTE] ⚠️ color=red\n> x\n> y\n\n> [!NOTE]'],
    ['toggles', [
      { type: 'toggle', text: 'S <b> & **bold**', collapsed: true, rows: [['  body\n']] },
      { type: 'toggle', text: '', rows: [['  ']] },
    ], '<details>\n<summary>S &lt;b&gt; &amp; <strong>bold</strong></summary>\n\nbody\n</details>\n\n<details open>\n<summary></summary>\n</details>'],
    ['code, image and table', [
      { type: 'code', text: 'x', lang: 'ts' },
      { type: 'code', text: '' },
      { type: 'image', text: 'https://x.io/a.png', rows: [['Alt']] },
      { type: 'image', text: 'vault://files/Report (1).png' },
      { type: 'image', text: 'odd)name' },
      { type: 'table', text: '', rows: [['h1', 'h2'], ['a|b']] },
      { type: 'table', text: '', rows: [] },
    ], '```ts\nx\n```\n\n```\n\n```\n\n![Alt](https://x.io/a.png)\n\n![](vault://files/Report (1).png)\n\n![](<odd)name>)\n\n| h1 | h2 |\n| --- | --- |\n| a\\|b |  |\n\n'],
    ['fields of other types are not written', [
      { type: 'paragraph', text: 'p', depth: 3, rows: [['x']], checked: true },
      { type: 'h1', text: 't', lang: 'x' },
    ], 'p\n\n# t'],
  ])('%s', (_, blocks, body) => {
    expect(write(blocks)).toBe(body);
  });

  it('tableToMarkdown pads to the widest row and keeps every cell on its row', () => {
    expect(tableToMarkdown([['a'], ['b', 'c', 'd']])).toBe('| a |  |  |\n| --- | --- | --- |\n| b | c | d |');
    expect(tableToMarkdown([[]])).toBe('|  |\n| --- |');
    // A line end inside a cell would end the row and break the table.
    expect(tableToMarkdown([['two\nlines', 'x\r\n\r\ny|z']])).toBe('| two lines | x y\\|z |\n| --- | --- |');
    expect(read(tableToMarkdown([['h'], ['a\nb']]))).toEqual([{ type: 'table', text: '', rows: [['h'], ['a b']] }]);
  });
});

describe('note files', () => {
  it.each<[string, string, string, Plain[], string]>([
    ['empty file', '', '', [{ type: 'paragraph', text: '' }], ''],
    ['front matter and a body line', '---\ntitle: A\n---\nbody', 'title: A', [{ type: 'paragraph', text: 'body' }], '---\ntitle: A\n---\n\nbody\n'],
    ['front matter without body', '---\ntitle: A\n---', 'title: A', [{ type: 'paragraph', text: '' }], '---\ntitle: A\n---\n\n'],
    ['two opening lines are dividers', '---\n---\nx', '', [{ type: 'divider', text: '' }, { type: 'divider', text: '' }, { type: 'paragraph', text: 'x' }], '***\n\n---\n\nx\n'],
    ['a candidate without key lines stays in the body', '---\nno colon\n---\n', '', [
      { type: 'divider', text: '' }, { type: 'paragraph', text: 'no colon' }, { type: 'divider', text: '' },
    ], '***\n\nno colon\n\n---\n'],
    ['only a divider', '***', '', [{ type: 'divider', text: '' }], '***\n'],
    ['bullets, blank lines and a "1)" item', '- a\n\n\n  - b\n1) c', '', [
      { type: 'bullet', text: 'a' }, { type: 'bullet', text: 'b', depth: 1 }, { type: 'numbered', text: 'c' },
    ], '- a\n  - b\n1. c\n'],
    ['a callout of another kind', '> [!WARNING] ⚠️ color=red', '', [{ type: 'callout', text: '', kind: 'WARNING', emoji: '⚠️', color: 'red' }], '> [!WARNING] ⚠️ color=red\n'],
    ['a table with alignment and a short row', '| a | b |\n| :-- | --: |\n| x\\|y |', '', [
      { type: 'table', text: '', rows: [['a', 'b'], ['x|y']], align: ['left', 'right'] },
    ], '| a | b |\n| :--- | ---: |\n| x\\|y |  |\n'],
    ['markdown from elsewhere', '* a\n+ b\n7. c\n- [X] d\n\n\n\n> [!TIP]\n> t\n_____\n   odd', '', [
      { type: 'bullet', text: 'a' }, { type: 'bullet', text: 'b' }, { type: 'numbered', text: 'c' }, { type: 'todo', text: 'd', checked: true },
      { type: 'callout', text: 't', kind: 'TIP' }, { type: 'divider', text: '' }, { type: 'paragraph', text: '   odd' },
    ], '- a\n- b\n1. c\n- [x] d\n\n> [!TIP]\n> t\n\n---\n\n   odd\n'],
  ])('%s', (_, file, frontmatter, blocks, composed) => {
    const doc = parseBlockDocument(file);
    expect(doc.frontmatter).toBe(frontmatter);
    expect(doc.blocks.map(plain)).toEqual(blocks);
    expect(composeBlockDocument(doc.frontmatter, doc.blocks)).toBe(composed);
  });

  it('new ids are unique and of the form b<time>-<count>', () => {
    const ids = Array.from({ length: 50 }, newBlockId);
    expect(new Set(ids).size).toBe(50);
    expect(ids[0]).toMatch(/^b[0-9a-z]+-[0-9a-z]+$/);
    const [a, b] = parseBlockDocument('x\n\ny').blocks;
    expect(a.id).not.toBe(b.id);
  });
});

describe('reading back: the stated exceptions', () => {
  it.each<[string, Plain[], Plain[]]>([
    ['empty paragraphs disappear', [{ type: 'paragraph', text: '' }, { type: 'h1', text: 'a' }], [{ type: 'h1', text: 'a' }]],
    ['a line end ends a heading or list item', [{ type: 'h2', text: 'a\nb' }, { type: 'bullet', text: 'c\n- d' }], [
      { type: 'h2', text: 'a' }, { type: 'paragraph', text: 'b' }, { type: 'bullet', text: 'c' }, { type: 'bullet', text: 'd' },
    ]],
    ['text that begins like another block', [{ type: 'paragraph', text: '# not a heading' }, { type: 'quote', text: '[!TIP] x' }], [
      { type: 'h1', text: 'not a heading' }, { type: 'callout', text: '', kind: 'TIP', emoji: 'x' },
    ]],
    ['outer whitespace of headings, languages, toggle bodies and cells', [
      { type: 'h3', text: ' t ' }, { type: 'code', text: 'c', lang: ' js ' }, { type: 'toggle', text: 's', rows: [['\n body \n']] },
      { type: 'table', text: '', rows: [[' a ', 'b'], ['c']] },
    ], [
      { type: 'h3', text: 't' }, { type: 'code', text: 'c', lang: 'js' }, { type: 'toggle', text: 's', collapsed: false, rows: [['body']] },
      { type: 'table', text: '', rows: [['a', 'b'], ['c', '']] },
    ]],
    ['a code block holding a closing fence ends there', [{ type: 'code', text: 'a\n```\nb' }], [
      { type: 'code', text: 'a' }, { type: 'paragraph', text: 'b' }, { type: 'code', text: '' },
    ]],
    ['fields of other types do not come back', [{ type: 'paragraph', text: 'p', depth: 2, rows: [['x']] }], [{ type: 'paragraph', text: 'p' }]],
  ])('%s', (_, blocks, back) => {
    expect(read(write(blocks))).toEqual(back);
  });
});

describe('mended round trips', () => {
  const again = (blocks: Plain[]) => read(write(blocks));

  it('an empty toggle summary is read back instead of piling up in the body', () => {
    let file = composeBlockDocument('', [{ id: 'x', type: 'toggle', text: '', rows: [['body']] }]);
    for (let save = 0; save < 3; save++) {
      const doc = parseBlockDocument(file);
      file = composeBlockDocument(doc.frontmatter, doc.blocks);
    }
    expect(file).toBe('<details open>\n<summary></summary>\n\nbody\n</details>\n');
  });

  it('image addresses holding ")" or "<" come back', () => {
    const addresses = ['vault://files/Report (1).png', 'a)b', '(x', '<odd>', 'back\\slash<>', ')'];
    const blocks = addresses.map((text): Plain => ({ type: 'image', text, rows: [['alt']] }));
    expect(again(blocks)).toEqual(blocks);
  });

  it('a code span with a line end in a toggle summary keeps the summary on one line', () => {
    const toggle: Plain = { type: 'toggle', text: '`a\nb` c', collapsed: false, rows: [['body']] };
    expect(again([toggle])).toEqual([toggle]);
  });

  it('callout colour is the last colour word, so emoji holding one survive', () => {
    const callout: Plain = { type: 'callout', text: 't', emoji: 'color=blue', color: 'red' };
    expect(write([callout])).toBe('> [!NOTE] color=blue color=red\n> t');
    expect(again([callout])).toEqual([callout]);
  });
});

describe('hand-written notes keep what they meant', () => {
  // A file from elsewhere, read and written once: the callout kinds and the column alignments stay.
  it.each<[string, string, string]>([
    ['a warning callout', '> [!WARNING] careful\n> Mind the step.', '> [!WARNING] careful\n> Mind the step.\n'],
    ['a kind in lower case, its emoji and colour', '>[!tip]   💡 color=green\n>Use it.', '> [!tip] 💡 color=green\n> Use it.\n'],
    ['kinds of any case, one after the other', '> [!Important]\n> a\n> [!x_1]\n\n> [!NOTE]', '> [!Important]\n> a\n> [!x_1]\n\n> [!NOTE]\n'],
    ['a table with four alignments', '| L | C | R | N |\n|:---|:---:|---:|---|\n| 1 | 2 | 3 | 4 |', '| L | C | R | N |\n| :--- | :---: | ---: | --- |\n| 1 | 2 | 3 | 4 |\n'],
    ['a short separator, loosely spelt: the columns past it have none', '|a|b|c|\n| :- |  - : |\n|1|2|3|', '| a | b | c |\n| :--- | ---: | --- |\n| 1 | 2 | 3 |\n'],
    ['a separator without outer bars, and cells past the last column', '| a | b |\n:-:|-|--:', '| a | b |\n| :---: | --- |\n'],
    ['colons that align nothing are dropped', '| a | b |\n|---|---|\n| x |', '| a | b |\n| --- | --- |\n| x |  |\n'],
  ])('%s', (_, file, written) => {
    const doc = parseBlockDocument(file);
    const once = composeBlockDocument(doc.frontmatter, doc.blocks);
    expect(once).toBe(written);
    const again = parseBlockDocument(once);
    expect(composeBlockDocument(again.frontmatter, again.blocks)).toBe(once);
  });

  it('reads the kind in its own case and "NOTE" as the callouts made here', () => {
    expect(read('> [!tip] x\n\n> [!NOTE] y\n\n> [!note] z')).toEqual([
      { type: 'callout', text: '', kind: 'tip', emoji: 'x' },
      { type: 'callout', text: '', emoji: 'y' },
      { type: 'callout', text: '', kind: 'note', emoji: 'z' },
    ]);
    expect(read('| a | b | c |\n| :-: | --- | --: |')).toEqual([{ type: 'table', text: '', rows: [['a', 'b', 'c']], align: ['center', 'none', 'right'] }]);
  });

  it('writes a kind the reader could not take back as "NOTE", so the callout stays one', () => {
    expect(write([{ type: 'callout', text: 't', kind: 'two words]' }, { type: 'callout', text: '', kind: '' }])).toBe('> [!NOTE]\n> t\n\n> [!NOTE]');
  });
});

// ---------------------------------------------------------------------------
// Properties

const letter = fc.constantFrom(...'abcXYZé'.split(''));
const tail = fc.string({ unit: fc.constantFrom(...'ab Z9.,;!?*_~=()[]<>&"\'`|\\/#-:'.split('')), maxLength: 12 });
/** A line that begins with a letter: it never begins another block. */
const safeLine = fc.tuple(letter, tail).map(([a, b]) => a + b);
/** A line with no outer blanks. */
const trimmedLine = fc.oneof(fc.constant(''), fc.tuple(letter, tail, letter).map(([a, b, c]) => a + b + c));
const anyLine = fc.string({ unit: fc.constantFrom(...'a Z|\\#>-*`!()[]<>'.split('')), maxLength: 10 });
const lines = (line: fc.Arbitrary<string>, min = 1) => fc.array(line, { minLength: min, maxLength: 3 }).map((l) => l.join('\n'));
const depth = fc.option(fc.integer({ min: 1, max: 8 }), { nil: undefined });

const summary = fc
  .array(fc.oneof(fc.stringMatching(/^[a-z]{1,6}$/), fc.constantFrom('**b**', '*i*', '~~s~~', '==m==', '`c`', '[[Note]]', '[l](https://x.io)', 'a & b', '<x>')), {
    maxLength: 4,
  })
  .map((parts) => parts.join(' '));

const blockArb: fc.Arbitrary<Plain> = fc.oneof(
  lines(safeLine).map((text): Plain => ({ type: 'paragraph', text })),
  fc.tuple(fc.constantFrom('h1', 'h2', 'h3') as fc.Arbitrary<'h1' | 'h2' | 'h3'>, trimmedLine).map(([type, text]): Plain => ({ type, text })),
  fc.tuple(fc.constantFrom('bullet', 'numbered') as fc.Arbitrary<'bullet' | 'numbered'>, fc.oneof(fc.constant(''), safeLine), depth).map(
    ([type, text, d]): Plain => (d ? { type, text, depth: d } : { type, text }),
  ),
  fc.tuple(fc.oneof(fc.constant(''), safeLine), fc.boolean(), depth).map(([text, checked, d]): Plain => (d ? { type: 'todo', text, checked, depth: d } : { type: 'todo', text, checked })),
  fc.array(fc.oneof(anyLine, safeLine), { minLength: 1, maxLength: 3 }).filter((l) => !l.some((x) => /^\[!\w+\]/.test(x))).map((l): Plain => ({ type: 'quote', text: l.join('\n') })),
  fc.tuple(
    lines(fc.oneof(anyLine, safeLine), 0),
    fc.constantFrom(undefined, 'WARNING', 'tip', 'x_1'),
    fc.constantFrom(undefined, '💡', '⚠️', 'a b'),
    fc.constantFrom(undefined, 'red', 'Blue', 'teal'),
  )
    .filter(([text]) => !text.endsWith('\n'))
    .map(([text, kind, emoji, color]): Plain => ({ type: 'callout', text, ...(kind ? { kind } : {}), ...(emoji ? { emoji } : {}), ...(color ? { color } : {}) })),
  fc.tuple(summary, fc.oneof(fc.constant(''), lines(fc.oneof(safeLine, anyLine)).map((t) => t.trim())), fc.boolean())
    .filter(([, body]) => !/^<\/details>\s*$/im.test(body))
    .map(([text, body, collapsed]): Plain => ({ type: 'toggle', text, collapsed, rows: [[body]] })),
  fc.tuple(fc.constantFrom(undefined, 'ts', 'c++'), lines(fc.oneof(anyLine, safeLine), 0))
    .filter(([, code]) => !/^```\s*$/m.test(code))
    .map(([lang, text]): Plain => ({ type: 'code', text, ...(lang ? { lang } : {}) })),
  fc.constant<Plain>({ type: 'divider', text: '' }),
  fc.tuple(fc.oneof(fc.constant(''), trimmedLine), fc.string({ unit: fc.constantFrom('a', ' ', '(', 'é') })).map(([text, alt]): Plain => ({ type: 'image', text, rows: [[alt]] })),
  fc.integer({ min: 1, max: 3 }).chain((width) =>
    fc
      .tuple(
        fc.array(fc.array(trimmedLine, { minLength: width, maxLength: width }), { minLength: 1, maxLength: 3 }),
        fc.array(fc.constantFrom<ColumnAlign>('left', 'center', 'right', 'none'), { maxLength: width }),
      )
      .map(([rows, align]): Plain => {
        // As the reader holds it: up to the last aligned column, absent when none is.
        while (align.length > 0 && align[align.length - 1] === 'none') align.pop();
        return align.length > 0 ? { type: 'table', text: '', rows, align } : { type: 'table', text: '', rows };
      }),
  ),
);

const frontmatterArb = fc.oneof(
  fc.constant(''),
  fc.array(fc.tuple(fc.stringMatching(/^[a-z][a-z_]{0,5}$/), trimmedLine), { minLength: 1, maxLength: 3 }).map((kv) => kv.map(([k, v]) => `${k}: ${v}`).join('\n')),
  fc.constant('title: "A: B"\ntags:\n  - x\n  - "#y"'),
);

const documentArb: fc.Arbitrary<BlockDocument> = fc.tuple(frontmatterArb, fc.array(blockArb, { minLength: 1, maxLength: 8 })).map(([frontmatter, blocks]) => ({
  frontmatter,
  blocks: blocks.map((b) => ({ id: 'x', ...b })),
}));

const MARKDOWN_PIECES = [
  '---', '***', '___', '# ', '## ', '#### ', '> ', '>', '> [!NOTE] ', '> [!X]', 'color=red', ' color=b', '💡', '- ', '* ', '+ ', '1. ', '2) ', '- [ ] ', '- [x] ',
  '> [!tip]', '> [!WARNING] ', '|:-:|', ':--', '--:', '| :--- |', '```', '```js', '<details>', '<details open>', '<summary>', '</summary>', '</details>', '![a](', '](', ')', '(', '<', '>', '|', '\\|', '\\', ':--', ' | ',
  '\n', '\n', '\n\n', '\r\n', '\r', '  ', '\t', 'a', 'word', 'key: v', 'x:', '**', '_', '`', '[[', ']]', '&amp;', '&lt;', '<b>', '</b>', '<br>', '\u00a0',
];
const markdownSoup = fc.array(fc.constantFrom(...MARKDOWN_PIECES), { maxLength: 60 }).map((parts) => parts.join(''));

describe('note properties', () => {
  it('documents the editor makes read back as they were written (ids aside)', { timeout: 60_000 }, () => {
    fc.assert(
      fc.property(documentArb, (doc) => {
        const back = parseBlockDocument(composeBlockDocument(doc.frontmatter, doc.blocks));
        expect(back.frontmatter).toBe(doc.frontmatter);
        expect(back.blocks.map(plain)).toEqual(doc.blocks.map(plain));
      }),
      { numRuns: 3000 },
    );
  });

  it('the writer output is a fixed point for any text', { timeout: 60_000 }, () => {
    const cycle = (text: string) => {
      const doc = parseBlockDocument(text);
      return composeBlockDocument(doc.frontmatter, doc.blocks);
    };
    fc.assert(
      fc.property(fc.oneof(markdownSoup, markdownSoup.map((body) => '---\nkey: v\n' + body)), (text) => {
        const once = cycle(text);
        expect(cycle(once)).toBe(once);
      }),
      { numRuns: 5000 },
    );
  });
});

// Notes as people and other programs write them, within the syntax the reader
// knows: each block in one of its spellings, blocks a blank line or more
// apart. Each comes with the blocks it means and their lines as the spelling
// rules write them: references for the reader and the writer.
type Source = [string, Plain[], string[]];
const word = fc.constantFrom('alpha', 'Beta', 'gamma', 'délta', 'x1', '**bold**', '[[Atlas]]');
const words = fc.array(word, { minLength: 1, maxLength: 4 }).map((w) => w.join(' '));
const plainWords = fc.array(fc.constantFrom('alpha', 'Beta', 'délta'), { minLength: 1, maxLength: 3 }).map((w) => w.join(' '));
const ALIGN_CELLS: Record<string, ColumnAlign> = {
  '---': 'none', '-': 'none', '---  ': 'none', ':--': 'left', ':---': 'left', '--:': 'right', '-:': 'right', ':-:': 'center', ':---:': 'center', ' :-: ': 'center',
};
const tableSource: fc.Arbitrary<Source> = fc.integer({ min: 1, max: 4 }).chain((width) =>
  fc
    .tuple(
      fc.array(words, { minLength: width, maxLength: width }),
      fc.array(fc.constantFrom(...Object.keys(ALIGN_CELLS)), { minLength: 1, maxLength: width + 1 }),
      fc.array(fc.array(fc.oneof(words, fc.constant('')), { minLength: 1, maxLength: width }), { maxLength: 3 }),
      fc.boolean(),
    )
    .map(([head, separator, rows, tight]): Source => {
      const row = (cells: string[]) => (tight ? '|' + cells.join('|') + '|' : '| ' + cells.join(' | ') + ' |');
      const align = separator.slice(0, width).map((cell) => ALIGN_CELLS[cell]);
      while (align.length > 0 && align[align.length - 1] === 'none') align.pop();
      const block: Plain = { type: 'table', text: '', rows: [head, ...rows] };
      if (align.length > 0) block.align = align;
      const MARK = { none: '---', left: ':---', right: '---:', center: ':---:' };
      const spelt = (cells: string[]) => '| ' + head.map((_, c) => cells[c] ?? '').join(' | ') + ' |';
      return [
        [row(head), tight ? separator.join('|') : row(separator), ...rows.map(row)].join('\n'),
        [block],
        [[spelt(head), spelt(head.map((_, c) => MARK[align[c] ?? 'none'])), ...rows.map(spelt)].join('\n')],
      ];
    }),
);
const LIST_MARKS: Record<string, [Partial<Plain>, string]> = {
  '- ': [{ type: 'bullet' }, '- '], '* ': [{ type: 'bullet' }, '- '], '+ ': [{ type: 'bullet' }, '- '], '1. ': [{ type: 'numbered' }, '1. '], '7) ': [{ type: 'numbered' }, '1. '],
  '- [ ] ': [{ type: 'todo', checked: false }, '- [ ] '], '* [X] ': [{ type: 'todo', checked: true }, '- [x] '], '- [x] ': [{ type: 'todo', checked: true }, '- [x] '],
};
const CALLOUT_RESTS: Record<string, [Partial<Plain>, string]> = {
  '': [{}, ''], ' 💡': [{ emoji: '💡' }, ' 💡'], '  ⚠️ color=amber': [{ emoji: '⚠️', color: 'amber' }, ' ⚠️ color=amber'], ' color=Red': [{ color: 'Red' }, ' color=Red'],
};
/** Two characters a level, a tab counting two, an odd one dropped. */
const depthOf = (indent: string) => ({ '': 0, '  ': 1, '\t': 1, '   ': 1, '    ': 2 })[indent] ?? 0;
const sourceArb: fc.Arbitrary<Source> = fc.oneof(
  fc.tuple(fc.integer({ min: 1, max: 3 }), fc.constantFrom(' ', '  '), words).map(([n, gap, text]): Source => [
    '#'.repeat(n) + gap + text, [{ type: `h${n}` as 'h1', text }], ['#'.repeat(n) + ' ' + text],
  ]),
  fc.array(words, { minLength: 1, maxLength: 3 }).map((l): Source => [l.join('\n'), [{ type: 'paragraph', text: l.join('\n') }], [l.join('\n')]]),
  fc
    .array(fc.tuple(fc.constantFrom('', '  ', '\t', '   ', '    '), fc.constantFrom(...Object.keys(LIST_MARKS)), words), { minLength: 1, maxLength: 4 })
    .map((items): Source => [
      items.map(([indent, mark, text]) => indent + mark + text).join('\n'),
      items.map(([indent, mark, text]) => ({ ...LIST_MARKS[mark][0], text, ...(depthOf(indent) > 0 ? { depth: depthOf(indent) } : {}) }) as Plain),
      items.map(([indent, mark, text]) => '  '.repeat(depthOf(indent)) + LIST_MARKS[mark][1] + text),
    ]),
  fc.array(words, { minLength: 1, maxLength: 3 }).map((l): Source => [
    l.map((line, k) => (k % 2 ? '>' : '> ') + line).join('\n'), [{ type: 'quote', text: l.join('\n') }], [l.map((line) => '> ' + line).join('\n')],
  ]),
  fc
    .tuple(fc.constantFrom('> [!', '>[!'), fc.constantFrom('NOTE', 'WARNING', 'tip', 'Important', 'x_1'), fc.constantFrom(...Object.keys(CALLOUT_RESTS)), fc.array(words, { maxLength: 2 }))
    .map(([open, kind, rest, body]): Source => [
      [open + kind + ']' + rest, ...body.map((b) => '> ' + b)].join('\n'),
      [{ type: 'callout', text: body.join('\n'), ...(kind !== 'NOTE' ? { kind } : {}), ...CALLOUT_RESTS[rest][0] }],
      [['> [!' + kind + ']' + CALLOUT_RESTS[rest][1], ...body.map((b) => '> ' + b)].join('\n')],
    ]),
  fc.tuple(fc.constantFrom('', 'ts', ' js '), fc.array(words, { maxLength: 2 })).map(([lang, code]): Source => [
    ['```' + lang, ...code, '```'].join('\n'),
    [{ type: 'code', text: code.join('\n'), ...(lang.trim() ? { lang: lang.trim() } : {}) }],
    [['```' + lang.trim(), code.join('\n'), '```'].join('\n')],
  ]),
  fc.constantFrom('---', '***', '___', '-----').map((rule): Source => [rule, [{ type: 'divider', text: '' }], ['---']]),
  tableSource,
  plainWords.map((alt): Source => [`![${alt}](vault://files/a b.png)`, [{ type: 'image', text: 'vault://files/a b.png', rows: [[alt]] }], [`![${alt}](vault://files/a b.png)`]]),
  fc.tuple(words, fc.boolean()).map(([body, open]): Source => [
    `<details${open ? ' open' : ''}>\n<summary>Sum <b>b</b></summary>\n\n${body}\n</details>`,
    [{ type: 'toggle', text: 'Sum **b**', collapsed: !open, rows: [[body]] }],
    [`<details${open ? ' open' : ''}>\n<summary>Sum <strong>b</strong></summary>\n\n${body}\n</details>`],
  ]),
);
const FRONT: Record<string, string> = { '': '', '---\ntitle: A\n---\n': 'title: A', '---\ntitle: "A: B"\ntags:\n  - x\n---\n\n': 'title: "A: B"\ntags:\n  - x' };
interface HandWritten {
  text: string;
  frontmatter: string;
  blocks: Plain[];
  /** Each block's lines as the spelling rules write them. */
  spelt: string[];
}
const handWritten: fc.Arbitrary<HandWritten> = fc
  .tuple(
    fc.constantFrom(...Object.keys(FRONT)),
    fc.array(fc.tuple(sourceArb, fc.constantFrom('\n\n', '\n\n\n', '\n  \n')), { minLength: 1, maxLength: 10 }),
    fc.boolean(),
  )
  .map(([front, sources, crlf]) => {
    const text = front + sources.map(([[source], gap]) => source + gap).join('');
    return {
      text: crlf ? text.replace(/\n/g, '\r\n') : text,
      frontmatter: FRONT[front],
      blocks: sources.flatMap(([[, blocks]]) => blocks),
      spelt: sources.flatMap(([[, , spelt]]) => spelt),
    };
  });

/** The lines of a note file laid out from each block's lines: one blank line between blocks, none between list items. */
function layOut(frontmatter: string, blocks: readonly Plain[], spelt: readonly string[]): { lines: string[]; ranges: { start: number; count: number }[] } {
  const lines = frontmatter !== '' ? ['---', ...frontmatter.split('\n'), '---', ''] : [];
  const ranges = blocks.map((block, k) => {
    if (k > 0 && !(isListType(blocks[k - 1].type) && isListType(block.type))) lines.push('');
    const own = (k === 0 && block.type === 'divider' ? '***' : spelt[k]).split('\n');
    const range = { start: lines.length, count: own.length };
    lines.push(...own);
    return range;
  });
  lines.push('');
  return { lines, ranges };
}

/** What a block means: short table rows as the padded rows the writer makes of them. */
function meaning(block: Block): Plain {
  const out = plain(block);
  if (out.type === 'table' && out.rows) {
    const width = Math.max(1, ...out.rows.map((r) => r.length));
    out.rows = out.rows.map((r) => [...r, ...Array<string>(width - r.length).fill('')]);
  }
  return out;
}

/** Changes what one block says, keeping its type. */
function changeBlock(block: Block, text: string): boolean {
  switch (block.type) {
    case 'divider':
      return false;
    case 'table':
      block.rows![block.rows!.length - 1][0] = text;
      return true;
    case 'image':
      block.rows = [[text]];
      return true;
    default:
      block.text = text;
      return true;
  }
}

describe('hand-written note properties', () => {
  const cycle = (text: string) => {
    const doc = parseBlockDocument(text);
    return composeBlockDocument(doc.frontmatter, doc.blocks);
  };

  it('the first write keeps what every block meant, differs only by the spelling rules, and is a fixed point', { timeout: 60_000 }, () => {
    fc.assert(
      fc.property(handWritten, ({ text, frontmatter, blocks, spelt }) => {
        const read = parseBlockDocument(text);
        expect(read.frontmatter).toBe(frontmatter);
        expect(read.blocks.map(meaning)).toEqual(blocks.map((b) => meaning({ id: 'x', ...b })));
        const once = cycle(text);
        expect(once).toBe(layOut(frontmatter, blocks, spelt).lines.join('\n'));
        expect(cycle(once)).toBe(once);
      }),
      { numRuns: 2000 },
    );
  });

  it('changing one block of a hand-written note changes only that block\'s lines of the written file', { timeout: 60_000 }, () => {
    fc.assert(
      fc.property(handWritten, fc.nat(), words, ({ text, frontmatter, blocks, spelt }, pick, replacement) => {
        const doc = parseBlockDocument(text);
        const k = pick % doc.blocks.length;
        if (!changeBlock(doc.blocks[k], 'changed ' + replacement)) return;
        const written = composeBlockDocument(doc.frontmatter, doc.blocks).split('\n');
        const { lines, ranges } = layOut(frontmatter, blocks, spelt);
        const own = blockToMarkdown(doc.blocks[k]).split('\n');
        const { start, count } = ranges[k];
        expect(written.slice(0, start)).toEqual(lines.slice(0, start));
        expect(written.slice(start, start + own.length)).toEqual(own);
        expect(written.slice(start + own.length)).toEqual(lines.slice(start + count));
      }),
      { numRuns: 2000 },
    );
  });
});
