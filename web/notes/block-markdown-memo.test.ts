import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { FileWriter, writeBlockMemo } from './block-markdown-memo';
import { shiftDepth, turnFields } from './block-ops';
import { BLOCK_TYPES, composeBlockDocument, parseBlockDocument, type Block } from './note-document';

const SAMPLE = [
  '# Title', 'plain **bold** [[Atlas]]', '- item', '  - [x] done', '1. first', '> quoted', '> [!NOTE] 🔥 color=red\n> body', '> [!WARNING]\n> careful',
  '```ts\nlet a = 1;\n```', '---', '![alt](vault://files/a.png)', '| a | b |\n| --- | --- |\n| 1 | 2 |', '| l | r |\n| :-- | --: |',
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
  fc.constantFrom('WARNING', 'tip', undefined).map((k): Edit => (b) => { b.kind = k; }),
  fc.constantFrom<Block['align']>(['right'], ['none', 'center'], undefined).map((a): Edit => (b) => { b.align = a; }),
  fc.string({ maxLength: 6 }).map((t): Edit => (b) => { b.rows = [[t, 'x'], ['y']]; }),
  // A table cell or a toggle body typed into: the rows are replaced, or (tables) a cell changed in place.
  fc.string({ maxLength: 6 }).map((t): Edit => (b) => { if (b.rows?.[0]) b.rows[0][0] = t; }),
);

describe('writeBlockMemo', () => {
  it('writes every document exactly as blockToMarkdown does, through any sequence of in-place changes', { timeout: 30_000 }, () => {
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

describe('FileWriter', () => {
  // What the editor does between two writes: type into one block in place, or change the list.
  type Step =
    | { kind: 'type'; at: number; text: string }
    | { kind: 'turn'; at: number; type: (typeof BLOCK_TYPES)[number] }
    | { kind: 'remove'; at: number }
    | { kind: 'insert'; at: number; text: string }
    | { kind: 'move'; at: number; to: number }
    | { kind: 'front'; text: string };
  const step: fc.Arbitrary<Step> = fc.oneof(
    fc.record({ kind: fc.constant('type' as const), at: fc.nat(), text: fc.string({ maxLength: 5 }) }),
    fc.record({ kind: fc.constant('type' as const), at: fc.constant(3), text: fc.string({ maxLength: 5 }) }),
    fc.record({ kind: fc.constant('turn' as const), at: fc.nat(), type: fc.constantFrom(...BLOCK_TYPES) }),
    fc.record({ kind: fc.constant('remove' as const), at: fc.nat() }),
    fc.record({ kind: fc.constant('insert' as const), at: fc.nat(), text: fc.constantFrom('- new', '---', 'plain', '1. one') }),
    fc.record({ kind: fc.constant('move' as const), at: fc.nat(), to: fc.nat() }),
    fc.record({ kind: fc.constant('front' as const), text: fc.constantFrom('', 'title: A', 'title: B\ntags: []') }),
  );

  it('writes what composeBlockDocument writes after every text edit and structural change', { timeout: 30_000 }, () => {
    fc.assert(
      fc.property(fc.array(step, { maxLength: 40 }), (steps) => {
        const writer = new FileWriter();
        // Long enough for the body to be written in several chunks.
        let { frontmatter, blocks } = parseBlockDocument(Array(6).fill(SAMPLE).join('\n\n'));
        expect(writer.write(frontmatter, blocks)).toBe(composeBlockDocument(frontmatter, blocks));
        for (const s of steps) {
          let changed: number | undefined;
          if (s.kind === 'type') {
            changed = s.at % blocks.length;
            blocks[changed].text += s.text;
          } else if (s.kind === 'turn') {
            blocks = blocks.slice();
            turnFields(blocks[s.at % blocks.length], s.type);
          } else if (s.kind === 'remove' && blocks.length > 1) {
            blocks = blocks.filter((_, i) => i !== s.at % blocks.length);
          } else if (s.kind === 'insert') {
            blocks = blocks.slice();
            blocks.splice(s.at % (blocks.length + 1), 0, ...parseBlockDocument(s.text).blocks);
          } else if (s.kind === 'move') {
            blocks = blocks.slice();
            const [b] = blocks.splice(s.at % blocks.length, 1);
            blocks.splice(s.to % (blocks.length + 1), 0, b);
          } else if (s.kind === 'front') {
            frontmatter = s.text;
          }
          expect(writer.write(frontmatter, blocks, changed)).toBe(composeBlockDocument(frontmatter, blocks));
        }
      }),
    );
  });
});
