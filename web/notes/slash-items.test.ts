import { describe, expect, it } from 'vitest';
import { BLOCK_TYPES } from './note-document';
import { filterSlashItems, slashItems, turnIntoItems } from './slash-items';

const labels = (query: string) => filterSlashItems(query).map((i) => i.label);

describe('slash items', () => {
  it('offers every block type once, in the editor order', () => {
    expect(slashItems.map((i) => i.type)).toEqual(BLOCK_TYPES);
  });

  it.each([
    ['', slashItems.map((i) => i.label)],
    ['tab', ['Table']],
    ['TAB', ['Table']],
    ['head', ['Heading 1', 'Heading 2', 'Heading 3']],
    ['list', ['Bulleted list', 'Numbered list', 'To-do list']],
    ['grid', ['Table']],
    ['note', ['Callout']],
    ['check', ['To-do list']],
    ['zz', []],
  ])('the query %j gives %j', (query, expected) => {
    expect(labels(query)).toEqual(expected);
  });

  it('turns into every type but image, divider and table', () => {
    expect(turnIntoItems.map((i) => i.label)).toEqual([
      'Text', 'Heading 1', 'Heading 2', 'Heading 3', 'Bulleted list', 'Numbered list', 'To-do list', 'Toggle', 'Quote', 'Callout', 'Code',
    ]);
  });
});
