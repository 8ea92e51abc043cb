import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { writeBlockMemo } from './block-markdown-memo';
import { shiftDepth, turnFields } from './block-ops';
import { BLOCK_TYPES, composeBlockDocument, parseBlockDocument, type Block } from './note-document';

const SAMPLE = [
  '# Title', 'plain **bold** [[Atlas]]', '- item', '  - [x] done', '1. first', '> quoted', '> [!NOTE] 🔥 color=red\n> body',
  '```ts\nlet a = 1;\n```', '---', '![alt](vault://files/a.png)', '| a | b |\n| --- | --- |\n| 1 | 2 |',
  '<details open>\n<summary>More</summary>\n\ninside\n</details>',
].join('\n\n');

// The in-place changes the editor makes to block records.
type Edit = (b: Block) => void;
const edits: fc.Arbitrary<Edit> = fc.oneof(
  fc.string({ maxLength: 8 }).map((t): Edit => (b) => { b.text += t; }),
  fc.constant<Edit>((b) => { b.text = b.text.slice(1); }),
  fc.constantFrom(...BLOCK_TYPES).map((type): Edit => (b) => turnFields(b, type)),
  fc.constantFrom<1 | -1>(1, -1).map((d): Edit => (b) => shiftDepth(b, d)),
  fc.constant<Edit>((b) => { b.checked = !b.checked; }),
  fc.constant<Edit>((b) => { b.collapsed = !b.collapsed; }),
  fc.string({ maxLength: 4 }).map((t): Edit => (b) => { b.lang = t; }),
  fc.constantFrom('⚠️', '', '💡').map((e): Edit => (b) => { b.emoji = e || undefined; }),
  fc.constantFrom('red', 'blue').map((c): Edit => (b) => { b.color = c; }),
  fc.string({ maxLength: 6 }).map((t): Edit => (b) => { b.rows = [[t, 'x'], ['y']]; }),
  // A table cell or a toggle body typed into: the rows are replaced, or (tables) a cell changed in place.
  fc.string({ maxLength: 6 }).map((t): Edit => (b) => { if (b.rows?.[0]) b.rows[0][0] = t; }),
);

describe('writeBlockMemo', () => {
  it('writes every document exactly as blockToMarkdown does, through any sequence of in-place changes', () => {
    fc.assert(
      fc.property(fc.array(fc.tuple(fc.nat(), edits), { maxLength: 30 }), (steps) => {
        const { frontmatter, blocks } = parseBlockDocument(SAMPLE);
        expect(composeBlockDocument(frontmatter, blocks, writeBlockMemo)).toBe(composeBlockDocument(frontmatter, blocks));
        for (const [at, edit] of steps) {
          const block = blocks[at % blocks.length];
          edit(block);
          expect(composeBlockDocument(frontmatter, blocks, writeBlockMemo)).toBe(composeBlockDocument(frontmatter, blocks));
        }
      }),
    );
  });
});
