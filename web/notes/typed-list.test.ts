import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import {
  cleanColumnName,
  COLUMN_TYPES,
  escapeCell,
  isSeparatorLine,
  listPath,
  listSlug,
  listTitleFromPath,
  missingFileList,
  newLibraryList,
  normalizeColumnType,
  parseTypedList,
  serializeTypedList,
  splitListRow,
  type ListColumn,
  type TypedList,
} from './typed-list';

const GROCERIES = '---\nlist: Groceries\ncolumns:\n  - {name: Item, type: text}\n  - {name: Done, type: checkbox}\n---\n| Item | Done |\n| --- | --- |\n';

describe('serializeTypedList', () => {
  it('writes a new library list as the eight lines of the format', () => {
    expect(serializeTypedList(newLibraryList('  Groceries '))).toBe(GROCERIES);
  });

  it('writes body, options of select columns only, escaped cells and padded rows', () => {
    const list: TypedList = {
      title: ' Budget ',
      columns: [
        { name: 'Item', type: 'text', options: ['ignored'] },
        { name: 'Sta{tus}, now', type: 'select', options: ['Open', 'In progress'] },
        { name: '', type: 'money' },
      ],
      rows: [['a|b\\c', 'Open', '12.5'], ['two\nlines\r\n\r\nhere'], ['x', 'y', 'z', 'extra']],
      body: 'Free text.',
    };
    expect(serializeTypedList(list)).toBe(
      [
        '---',
        'list:  Budget ',
        'columns:',
        '  - {name: Item, type: text}',
        '  - {name: Sta tus now, type: select, options: Open|In progress}',
        '  - {name: , type: money}',
        '---',
        'Free text.',
        '',
        '| Item | Sta{tus}, now | Column |',
        '| --- | --- | --- |',
        '| a\\|b\\\\c | Open | 12.5 |',
        '| two lines  here |  |  |',
        '| x | y | z |',
        '',
      ].join('\n'),
    );
  });

  it('titles are written as held and read back trimmed; an empty one as "list: "', () => {
    const spaced = serializeTypedList({ ...newLibraryList(''), title: '  Q3  ' });
    expect(spaced.split('\n')[1]).toBe('list:   Q3  ');
    expect(parseTypedList(spaced, 'Fallback').title).toBe('Q3');
    const empty = serializeTypedList({ ...newLibraryList(''), title: '' });
    expect(empty.split('\n')[1]).toBe('list: ');
    expect(parseTypedList(empty, 'Fallback').title).toBe('');
  });

  // A header of no cells does not read back as a table; written, it moved
  // into the body and grew by two lines with every save.
  it('a list without columns is written without a table and does not grow on save', () => {
    let text = serializeTypedList({ title: 'Empty', columns: [], rows: [], body: 'Notes' });
    expect(text).toBe('---\nlist: Empty\ncolumns:\n---\nNotes\n');
    for (let save = 0; save < 3; save++) text = serializeTypedList(parseTypedList(text, ''));
    expect(text).toBe('---\nlist: Empty\ncolumns:\n---\nNotes\n');
  });

  it('keeps line ends in a title from ending the front matter', () => {
    const text = serializeTypedList({ ...newLibraryList('x'), title: 'a\n---\ncolumns:\n  - {name: Evil, type: text}' });
    const back = parseTypedList(text, '');
    expect(back.title).toBe('a --- columns:   - {name: Evil, type: text}');
    expect(back.columns.map((c) => c.name)).toEqual(['Item', 'Done']);
  });
});

describe('parseTypedList', () => {
  it.each<[string, string, Partial<TypedList>]>([
    ['a file without front matter takes its header as text columns', '| Name | Qty |\n|---|---|\n| a | 1 |', {
      title: 'Fallback', columns: [{ name: 'Name', type: 'text' }, { name: 'Qty', type: 'text' }], rows: [['a', '1']], body: '',
    }],
    ['front-matter columns win over the header; rows are cut and padded', '---\nlist: L\ncolumns:\n- {name:A,type:NUMBER}\n  - {name: Due, type: date}\n  -{ name:  C  d , type:  currency }\n---\nIntro\n\n| x | y | z | u | v |\n|-|-|-|-|-|\n| 1 | 2 | 3 | 4 | 5 |\n| 1 | 2 |', {
      title: 'L',
      columns: [{ name: 'A', type: 'number' }, { name: 'Due', type: 'date' }, { name: 'C d', type: 'text' }],
      rows: [['1', '2', '3'], ['1', '2', '']],
      body: 'Intro',
    }],
    ['text between rows does not end the table', '| a |\n| --- |\n| 1 |\n\nsome text\n| 2 |\nmore', {
      rows: [['1'], ['2']], footer: 'some text\nmore',
    }],
    ['no table: everything after the front matter is the body', '---\nlist:   T  \ncolumns:\n  - {name: A, type: select, options: x| y ||z}\n---\n\n  just text  \n', {
      title: 'T', columns: [{ name: 'A', type: 'select', options: ['x', 'y', 'z'] }], rows: [], body: 'just text',
    }],
    ['the first table wins; a header-only table has no rows', 'text\n| a |\n| b |\n| --- |\n| c |', {
      columns: [{ name: 'b', type: 'text' }], rows: [['c']], body: 'text\n| a |',
    }],
    ['empty header cells are named "Column"', '| | a |\n| - | - |', { columns: [{ name: 'Column', type: 'text' }, { name: 'a', type: 'text' }] }],
    ['a "list:" line without text is ignored; a later one wins', '---\nlist:\nlist: one\n  list: two\n---\n', { title: 'two' }],
    ['options are read for every type and kept only when some remain', '---\ncolumns:\n  - {name: A, type: text, options: a|b}\n  - {name: B, type: select, options:  | }\n  - {name: C, type: x, width: 3}\n---\n', {
      columns: [{ name: 'A', type: 'text', options: ['a', 'b'] }, { name: 'B', type: 'select' }],
    }],
    ['CR LF and the closing line carrying text', '---\r\nlist: W\r\n---| a |\r\n| --- |\r\n| 1 |\r\n', { title: 'W', rows: [['1']] }],
    ['a "---" right after the opening does not close', '---\n---\nlist: X\n---\n| a |\n|---|', { title: 'X', columns: [{ name: 'a', type: 'text' }] }],
    ['an unclosed front matter is part of the body', '---\nlist: X\n| a |\n|---|', { title: 'Fallback', body: '---\nlist: X', columns: [{ name: 'a', type: 'text' }] }],
  ])('%s', (_, text, expected) => {
    const list = parseTypedList(text, 'Fallback');
    expect(list).toMatchObject(expected);
    if (!('footer' in expected)) expect(list.footer).toBeUndefined();
  });

  it('writes back text after the table instead of dropping it', () => {
    const text = '| a |\n| --- |\n| 1 |\n\nLooks good.\n| 2 |\n';
    const written = serializeTypedList(parseTypedList(text, 'T'));
    expect(written).toBe('---\nlist: T\ncolumns:\n  - {name: a, type: text}\n---\n| a |\n| --- |\n| 1 |\n| 2 |\n\nLooks good.\n');
    expect(serializeTypedList(parseTypedList(written, 'T'))).toBe(written);
  });

  it('reads any text without failing, missing arguments as empty', () => {
    expect(parseTypedList(undefined as unknown as string, undefined as unknown as string)).toEqual({ title: '', columns: [], rows: [], body: '' });
  });
});

describe('hand-written lists keep what they do not know', () => {
  const cycle = (text: string) => serializeTypedList(parseTypedList(text, 'Fallback'));
  const front = (...lines: string[]) => ['---', ...lines, '---'].join('\n') + '\n';
  const COLUMNS = ['columns:', '  - {name: Item, type: text}', '  - {name: Qty, type: number}'];

  it.each<[string, string, string]>([
    ['an unknown key and a cell past the last column', front('list: Kit', 'owner: mira', ...COLUMNS) + '| Item | Qty |\n|---|---|\n| Rope | 2 | spare |\n',
      front('list: Kit', 'owner: mira', ...COLUMNS) + '| Item | Qty |\n| --- | --- |\n| Rope | 2 | spare |\n'],
    ['two unknown keys around the known ones, kept character for character', front('owner:   mira  ', 'list: Kit', ...COLUMNS, 'due: "2026-05-01" # soon'),
      front('owner:   mira  ', 'list: Kit', ...COLUMNS, 'due: "2026-05-01" # soon') + '| Item | Qty |\n| --- | --- |\n'],
    ['a key between the title and the columns, columns written first', front('- {name:A,type:NUMBER}', 'owner: mira', 'list: T'),
      front('list: T', 'owner: mira', 'columns:', '  - {name: A, type: number}') + '| A |\n| --- |\n'],
    ['a comment among the column lines comes after them', front('list: T', 'columns:', '  - {name: A, type: text}', '  # B is new', '  - {name: B, type: text}', 'x: 1'),
      front('list: T', 'columns:', '  - {name: A, type: text}', '  - {name: B, type: text}', '  # B is new', 'x: 1') + '| A | B |\n| --- | --- |\n'],
    ['no title and no columns in the front matter: they follow its lines', front('owner: mira', '', 'list:') + '| a |\n| - |',
      front('owner: mira', '', 'list:', 'list: Fallback', 'columns:', '  - {name: a, type: text}') + '| a |\n| --- |\n'],
    ['only columns: the title goes right before them', front('owner: mira', 'columns:', '  - {name: A, type: text}', 'due: 1'),
      front('owner: mira', 'list: Fallback', 'columns:', '  - {name: A, type: text}', 'due: 1') + '| A |\n| --- |\n'],
    ['a first line of hyphens stays first', '---\n---\nlist: X\n---\n| a |\n|---|', '---\n---\nlist: X\ncolumns:\n  - {name: a, type: text}\n---\n| a |\n| --- |\n'],
    ['header cells past the last column, and empty cells past it at a row\'s end', front('list: T', 'columns:', '  - {name: A, type: text}') + '| A | Note | Extra |\n|---|---|---|\n| 1 |  | x |\n| 2 | | |\n| 3 |\n',
      front('list: T', 'columns:', '  - {name: A, type: text}') + '| A | Note | Extra |\n| --- | --- | --- |\n| 1 |  | x |\n| 2 |\n| 3 |\n'],
    ['cells past the header of a list without front matter', '| a |\n|---|\n| 1 | b\\|c |', front('list: Fallback', 'columns:', '  - {name: a, type: text}') + '| a |\n| --- |\n| 1 | b\\|c |\n'],
  ])('%s', (_, text, written) => {
    expect(cycle(text)).toBe(written);
    expect(cycle(written)).toBe(written);
  });

  it('reads the cells past the last column by row, and the lines it does not use by where they stood', () => {
    const list = parseTypedList(front('a: 1', 'list: T', 'b: 2', 'columns:', '  - {name: A, type: text}', 'c: 3') + '| A | B |\n|---|---|\n| 1 |\n| 2 | x |\n| 3 |', '');
    expect(list.otherFrontmatter).toEqual({ before: ['a: 1'], between: ['b: 2'], after: ['c: 3'] });
    expect(list.extraCells).toEqual({ header: ['B'], rows: [[], ['x']] });
    expect(list.rows).toEqual([['1'], ['2'], ['3']]);
    const plain = parseTypedList(GROCERIES, '');
    expect(plain).not.toHaveProperty('otherFrontmatter');
    expect(plain).not.toHaveProperty('extraCells');
  });
});

describe('cells', () => {
  it.each<[string, string[]]>([
    ['| a | b\\|c | d\\\\|e |', ['a', 'b|c', 'd\\', 'e']],
    ['| a | b\\|', ['a', 'b|']],
    ['a | b', ['a', 'b']],
    ['|', ['']],
    ['||', ['']],
    ['| \\x \\ |', ['\\x \\']],
    ['|  |  |', ['', '']],
  ])('splitListRow(%j)', (line, cells) => {
    expect(splitListRow(line)).toEqual(cells);
  });

  it('a cell holding a|b\\c is written a\\|b\\\\c and reads back, any number of times', () => {
    expect(escapeCell('a|b\\c')).toBe('a\\|b\\\\c');
    expect(escapeCell(undefined)).toBe('');
    fc.assert(
      fc.property(fc.string({ unit: fc.constantFrom('a', '|', '\\', ' ', 'x') }), (cell) => {
        let value = cell.trim();
        for (let pass = 0; pass < 3; pass++) value = splitListRow('| ' + escapeCell(value) + ' |')[0];
        expect(value).toBe(cell.trim());
      }),
    );
  });

  it.each<[string, boolean]>([
    ['|---|---|', true],
    ['| :-- | --: |', true],
    ['| - |', true],
    ['  |:-:| -- - |', true],
    ['| a |', false],
    ['||', false],
    ['|---||', false],
    ['| --- | |', false],
    ['---', false],
  ])('isSeparatorLine(%j) is %s', (line, yes) => {
    expect(isSeparatorLine(line)).toBe(yes);
  });

  it('column names and types', () => {
    expect(cleanColumnName(' a{b}|c,d \n\t e ')).toBe('a b c d e');
    expect(COLUMN_TYPES.map((t) => normalizeColumnType(` ${t.toUpperCase()} `))).toEqual([...COLUMN_TYPES]);
    expect(normalizeColumnType('currency')).toBe('text');
  });
});

describe('names and new lists', () => {
  it.each<[string, string]>([
    ['Groceries & Errands 2026!', 'groceries-errands-2026'],
    ['日本', 'list'],
    ['Café', 'caf'],
    ['--A--b--', 'a-b'],
  ])('listSlug(%j)', (title, slug) => {
    expect(listSlug(title)).toBe(slug);
  });

  it.each<[string, string]>([
    ['lists/q3_budget.md', 'Q3 Budget'],
    ['reading-list', 'Reading List'],
    ['a/b/x__y--z.MD', 'X Y Z.MD'],
    ['lists/café-menu.md', 'Café Menu'],
  ])('listTitleFromPath(%j)', (path, title) => {
    expect(listTitleFromPath(path)).toBe(title);
  });

  it('paths and the list of a missing file', () => {
    expect(listPath('groceries')).toBe('lists/groceries.md');
    expect(missingFileList('lists/q3_budget.md')).toEqual({ title: 'Q3 Budget', columns: [{ name: 'Item', type: 'text' }], rows: [], body: '' });
    expect(missingFileList('lists/x.md', 'Given').title).toBe('Given');
  });
});

// ---------------------------------------------------------------------------
// Properties

const word = fc.stringMatching(/^[A-Za-z0-9][A-Za-z0-9 &'.-]{0,8}[A-Za-z0-9]$|^[A-Za-z0-9]$/);
const cellText = fc.oneof(
  fc.constant(''),
  fc.tuple(fc.constantFrom('a', '|', '\\', '$', '1'), fc.string({ unit: fc.constantFrom('a', ' ', '|', '\\', '-', ':', '#', '1', '.') }), fc.constantFrom('z', '|', '\\', '0')).map(
    ([a, b, c]) => a + b + c,
  ),
);
const columnArb: fc.Arbitrary<ListColumn> = fc
  .tuple(fc.oneof(word, fc.constant('')), fc.constantFrom(...COLUMN_TYPES), fc.array(word, { maxLength: 3 }))
  .map(([raw, type, options]) => {
    const name = cleanColumnName(raw);
    return type === 'select' && options.length > 0 ? { name, type, options } : { name, type };
  });
// Front-matter lines the reader does not use, "list:" without a title among them.
const otherLine = fc.constantFrom('owner: mira', '# a comment', '', '  nested: 1', 'tags: [a, b]', 'list:', 'columns_seen: 2', 'note: "- {name: x}"');
const otherArb = fc
  .tuple(fc.array(otherLine, { maxLength: 2 }), fc.array(otherLine, { maxLength: 2 }), fc.array(otherLine, { maxLength: 2 }))
  .map(([before, between, after]) => ({ before, between, after }));
/** Cells past the last column as the reader holds them: no empty cell at a row's end, no empty rows at the end. */
const extraArb = (rows: number) =>
  fc.tuple(fc.array(cellText, { maxLength: 2 }), fc.array(fc.array(cellText, { maxLength: 2 }), { maxLength: rows })).map(([header, extra]) => {
    const trim = (cells: string[]) => {
      const out = cells.map((c) => c.trim());
      while (out.length > 0 && out[out.length - 1] === '') out.pop();
      return out;
    };
    const rowsOut = extra.map(trim);
    while (rowsOut.length > 0 && rowsOut[rowsOut.length - 1].length === 0) rowsOut.pop();
    return { header: trim(header), rows: rowsOut };
  });
const listArb: fc.Arbitrary<TypedList> = fc
  .tuple(
    fc.oneof(word, fc.constant('')),
    fc.array(columnArb, { minLength: 1, maxLength: 5 }),
    fc.oneof(fc.constant(''), word, word.map((w) => w + '\n\n' + w)),
    fc.oneof(fc.constant(''), word),
    otherArb,
  )
  .chain(([title, columns, body, footer, other]) =>
    fc.array(fc.array(cellText, { minLength: columns.length, maxLength: columns.length }), { maxLength: 6 }).chain((rows) =>
      extraArb(rows.length).map((extra): TypedList => ({
        title,
        columns,
        rows,
        body,
        ...(footer ? { footer } : {}),
        ...(other.before.length + other.between.length + other.after.length > 0 ? { otherFrontmatter: other } : {}),
        ...(extra.header.length > 0 || extra.rows.length > 0 ? { extraCells: extra } : {}),
      })),
    ),
  );

const LIST_PIECES = [
  '---', '---\n', 'list:', 'list: T', 'columns:', '- {name: A, type: number}', '  - {name:B,type:select, options: x|y}', '{', '}', ',', 'name:', 'type:', 'options:',
  '|', '| ', ' |', '\\|', '\\', '\\\\', '---', ':--', '-', ' ', 'a', '1', '\n', '\n', '\n\n', '\r\n', '\r', '\t', 'owner: mira', '# c', 'columns: []',
];
const listSoup = fc.array(fc.constantFrom(...LIST_PIECES), { maxLength: 60 }).map((parts) => parts.join(''));

describe('typed list properties', () => {
  it('a written list reads back as it was', { timeout: 60_000 }, () => {
    fc.assert(
      fc.property(listArb, (list) => {
        expect(parseTypedList(serializeTypedList(list), 'Fallback')).toEqual(list);
      }),
      { numRuns: 2000 },
    );
  });

  it('writing what was read is a fixed point for any text', { timeout: 60_000 }, () => {
    fc.assert(
      fc.property(fc.oneof(listSoup, listSoup.map((t) => '---\n' + t)), (text) => {
        const once = serializeTypedList(parseTypedList(text, 'Fallback'));
        expect(serializeTypedList(parseTypedList(once, 'Fallback'))).toBe(once);
      }),
      { numRuns: 5000 },
    );
  });
});
