// The lines of each block as last written, kept per block record, so that
// emitting a long note after a keystroke writes only the block that changed
// and joins the rest. An entry is used only while every field the writer reads
// is the same; rows count as the same while they are the same array (every
// change of rows stores a new one) with the same first cell. Tables are
// written afresh every time, so a cell changed in place is never missed.
import { blockToMarkdown, composeBlockDocument, fileOfBody, isListType, type Block } from './note-document';

interface Written {
  type: Block['type'];
  text: string;
  depth: Block['depth'];
  checked: Block['checked'];
  lang: Block['lang'];
  emoji: Block['emoji'];
  color: Block['color'];
  collapsed: Block['collapsed'];
  rows: Block['rows'];
  firstCell: string | undefined;
  lines: string;
}

const written = new WeakMap<Block, Written>();

export function writeBlockMemo(block: Block): string {
  const w = written.get(block);
  const firstCell = block.rows?.[0]?.[0];
  if (
    w &&
    w.type === block.type &&
    w.text === block.text &&
    w.depth === block.depth &&
    w.checked === block.checked &&
    w.lang === block.lang &&
    w.emoji === block.emoji &&
    w.color === block.color &&
    w.collapsed === block.collapsed &&
    w.rows === block.rows &&
    w.firstCell === firstCell &&
    block.type !== 'table'
  ) {
    return w.lines;
  }
  const lines = blockToMarkdown(block);
  const { type, text, depth, checked, lang, emoji, color, collapsed, rows } = block;
  written.set(block, { type, text, depth, checked, lang, emoji, color, collapsed, rows, firstCell, lines });
  return lines;
}

function separator(a: Block, b: Block): string {
  return isListType(a.type) && isListType(b.type) ? '\n' : '\n\n';
}

function lines(blocks: readonly Block[], k: number): string {
  return k === 0 && blocks[0].type === 'divider' ? '***' : writeBlockMemo(blocks[k]);
}

/**
 * Writes the file after each change as `composeBlockDocument` does, faster
 * while the user types into one block: the text before and after that block
 * is kept from the last write as long as the block list is the same list
 * (every structural change makes a new one) and the same block changes, so a
 * keystroke writes one block and joins three strings.
 */
export class FileWriter {
  private kept: { blocks: readonly Block[]; index: number; head: string; tail: string } | null = null;

  /** The file text; `changed` is the index of the only block changed since the last call, when there is one. */
  write(frontmatter: string, blocks: readonly Block[], changed?: number): string {
    const kept = this.kept;
    if (changed === undefined || changed < 0 || changed >= blocks.length) {
      this.kept = null;
      return composeBlockDocument(frontmatter, blocks, writeBlockMemo);
    }
    if (!kept || kept.blocks !== blocks || kept.index !== changed) {
      const head: string[] = [];
      for (let k = 0; k < changed; k++) head.push(k > 0 ? separator(blocks[k - 1], blocks[k]) : '', lines(blocks, k));
      if (changed > 0) head.push(separator(blocks[changed - 1], blocks[changed]));
      const tail: string[] = [];
      for (let k = changed + 1; k < blocks.length; k++) tail.push(separator(blocks[k - 1], blocks[k]), lines(blocks, k));
      this.kept = { blocks, index: changed, head: head.join(''), tail: tail.join('') };
    }
    const { head, tail } = this.kept!;
    return fileOfBody(frontmatter, head + lines(blocks, changed) + tail);
  }
}
