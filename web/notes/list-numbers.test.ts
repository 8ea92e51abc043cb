import { describe, expect, it } from 'vitest';
import { listNumbers } from './list-numbers';
import type { Block, BlockType } from './note-document';

const blocks = (spec: Array<[BlockType, number?]>): Block[] => spec.map(([type, depth], i) => ({ id: `b${i}`, type, text: '', ...(depth ? { depth } : {}) }));

describe('listNumbers', () => {
  it.each<[string, Array<[BlockType, number?]>, number[]]>([
    ['depths 0, 0, 1, 1, 0, 1', [['numbered'], ['numbered'], ['numbered', 1], ['numbered', 1], ['numbered'], ['numbered', 1]], [1, 2, 1, 2, 3, 1]],
    ['a paragraph between restarts', [['numbered'], ['paragraph'], ['numbered']], [1, 0, 1]],
    ['a bullet or a to-do between restarts too', [['numbered'], ['bullet'], ['numbered'], ['todo'], ['numbered']], [1, 0, 1, 0, 1]],
    ['a deeper item first', [['numbered', 2], ['numbered'], ['numbered', 2]], [1, 1, 1]],
    ['back out two levels', [['numbered'], ['numbered', 1], ['numbered', 2], ['numbered']], [1, 1, 1, 2]],
    ['nothing numbered', [['h1'], ['paragraph']], [0, 0]],
  ])('%s', (_, spec, expected) => {
    expect(listNumbers(blocks(spec))).toEqual(expected);
  });
});
