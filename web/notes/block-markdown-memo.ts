// The lines of each block as last written, kept per block record, so that
// emitting a long note after a keystroke writes only the block that changed
// and joins the rest. An entry is used only while every field the writer reads
// is the same; rows count as the same while they are the same array (every
// change of rows stores a new one) with the same first cell. Tables are
// written afresh every time, so a cell changed in place is never missed.
import { blockToMarkdown, type Block } from './note-document';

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
