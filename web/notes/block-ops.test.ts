import { describe, expect, it } from 'vitest';
import { blockAfterSplit, copyBlock, deleteTableColumn, shiftDepth, turnFields } from './block-ops';
import { blockToMarkdown, type Block, type BlockType } from './note-document';

const block = (fields: Partial<Block>): Block => ({ id: 'b1', type: 'paragraph', text: 'text', ...fields });

describe('turnFields', () => {
  it.each<[Partial<Block>, BlockType, string]>([
    [{ type: 'todo', depth: 2, checked: true }, 'quote', '> text'],
    [{ type: 'todo', depth: 2, checked: true }, 'bullet', '    - text'],
    [{ type: 'paragraph' }, 'todo', '- [ ] text'],
    [{ type: 'paragraph' }, 'callout', '> [!NOTE] 💡 color=blue\n> text'],
    [{ type: 'callout', emoji: '⚠️', color: 'red' }, 'callout', '> [!NOTE] ⚠️ color=red\n> text'],
    [{ type: 'paragraph', text: '' }, 'table', '|  |  |\n| --- | --- |\n|  |  |'],
    [{ type: 'paragraph', text: 'Sum' }, 'toggle', '<details open>\n<summary>Sum</summary>\n</details>'],
    [{ type: 'paragraph', text: 'x = 1' }, 'code', '```\nx = 1\n```'],
  ])('%j turned into %s is written %j', (fields, type, written) => {
    const b = block(fields);
    turnFields(b, type);
    expect(blockToMarkdown(b)).toBe(written);
  });

  it('keeps the fields of the old type on the record, so turning back restores them', () => {
    const b = block({ type: 'table', text: '', rows: [['a', 'b'], ['1', '2']] });
    turnFields(b, 'paragraph');
    expect(blockToMarkdown(b)).toBe('');
    turnFields(b, 'table');
    expect(b.rows).toEqual([['a', 'b'], ['1', '2']]);

    const c = block({ type: 'callout', kind: 'WARNING', emoji: '🔥', color: 'green' });
    turnFields(c, 'quote');
    turnFields(c, 'callout');
    expect(blockToMarkdown(c)).toBe('> [!WARNING] 🔥 color=green\n> text');
  });

  it('drops the tick and the depth for good: a to-do turned away and back is unticked at depth 0', () => {
    const b = block({ type: 'todo', depth: 2, checked: true });
    turnFields(b, 'quote');
    turnFields(b, 'todo');
    expect(blockToMarkdown(b)).toBe('- [ ] text');
  });
});

describe('list items', () => {
  it('continues a to-do unticked at the same depth, and anything else as a paragraph', () => {
    expect(blockAfterSplit(block({ type: 'todo', depth: 2, checked: true }), 'next')).toMatchObject({ type: 'todo', depth: 2, checked: false, text: 'next' });
    expect(blockAfterSplit(block({ type: 'numbered' }), '')).not.toHaveProperty('depth');
    expect(blockAfterSplit(block({ type: 'h1' }), 'rest')).toMatchObject({ type: 'paragraph', text: 'rest' });
  });

  it('holds the depth within 0 to 8 and stores 0 as absent', () => {
    const b = block({ type: 'bullet' });
    for (let i = 0; i < 9; i++) shiftDepth(b, 1);
    expect(b.depth).toBe(8);
    for (let i = 0; i < 9; i++) shiftDepth(b, -1);
    expect(b).not.toHaveProperty('depth');
  });

  it('copies a block under a new id with rows of its own', () => {
    const b = block({ type: 'table', rows: [['a']] });
    const copy = copyBlock(b);
    copy.rows![0][0] = 'changed';
    expect(copy.id).not.toBe(b.id);
    expect(b.rows).toEqual([['a']]);
  });
});

describe('deleteTableColumn', () => {
  const rows = [['L', 'N', 'R'], ['1', '2', '3'], ['4']];
  it.each<[string, Block['align'], number, string]>([
    ['the columns after it keep their alignment', ['left', 'none', 'right'], 0, '| N | R |\n| --- | ---: |\n| 2 | 3 |\n|  |  |'],
    ['a removed column takes its alignment along', ['left', 'none', 'right'], 2, '| L | N |\n| :--- | --- |\n| 1 | 2 |\n| 4 |  |'],
    ['a column past the aligned ones has none to take', ['center'], 2, '| L | N |\n| :---: | --- |\n| 1 | 2 |\n| 4 |  |'],
    ['a table without alignment stays without', undefined, 1, '| L | R |\n| --- | --- |\n| 1 | 3 |\n| 4 |  |'],
  ])('%s', (_, align, c, written) => {
    const b = block({ type: 'table', text: '', rows, ...(align ? { align } : {}) });
    deleteTableColumn(b, rows, c);
    expect(blockToMarkdown(b)).toBe(written);
    expect(rows[0]).toEqual(['L', 'N', 'R']);
  });

  it('drops the alignment once no aligned column is left', () => {
    const b = block({ type: 'table', text: '', rows, align: ['none', 'right'] });
    deleteTableColumn(b, rows, 1);
    expect(b).not.toHaveProperty('align');
  });
});
