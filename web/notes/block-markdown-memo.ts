// The lines of each block as last written, kept per block record, so that
// emitting a long note after a keystroke writes only the block that changed
// and joins the rest. An entry is used only while every field the writer reads
// is the same; rows count as the same while they are the same array (every
// change of rows stores a new one) with the same first cell. Tables are
// written afresh every time, so a cell changed in place is never missed.
import { blockToMarkdown, fileOfBody, isListType, type Block } from './note-document';

interface Written {
  type: Block['type'];
  text: string;
  depth: Block['depth'];
  checked: Block['checked'];
  lang: Block['lang'];
  kind: Block['kind'];
  emoji: Block['emoji'];
  color: Block['color'];
  collapsed: Block['collapsed'];
  rows: Block['rows'];
  align: Block['align'];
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
    w.kind === block.kind &&
    w.emoji === block.emoji &&
    w.color === block.color &&
    w.collapsed === block.collapsed &&
    w.rows === block.rows &&
    w.align === block.align &&
    w.firstCell === firstCell &&
    block.type !== 'table'
  ) {
    return w.lines;
  }
  const lines = blockToMarkdown(block);
  const { type, text, depth, checked, lang, kind, emoji, color, collapsed, rows, align } = block;
  written.set(block, { type, text, depth, checked, lang, kind, emoji, color, collapsed, rows, align, firstCell, lines });
  return lines;
}

function separator(a: Block, b: Block): string {
  return isListType(a.type) && isListType(b.type) ? '\n' : '\n\n';
}

function lines(blocks: readonly Block[], k: number): string {
  return k === 0 && blocks[0].type === 'divider' ? '***' : writeBlockMemo(blocks[k]);
}

// The body is written in chunks of about 18 blocks whose ends are chosen by
// the blocks' ids (a block whose id ends in one of two of the 36 digits ends
// a chunk), so inserting, removing or moving a block leaves every other
// chunk as it was, and a structural change joins a few hundred kept chunk
// texts instead of every block's lines.
function endsChunk(block: Block): boolean {
  return block.id.charCodeAt(block.id.length - 1) % 16 === 0;
}

interface Chunk {
  first: boolean;
  blocks: Block[];
  lines: string[];
  text: string;
}

const chunks = new WeakMap<Block, Chunk>();

function joinLines(blocks: readonly Block[], from: number, to: number, out: string[]): void {
  for (let k = from; k <= to; k++) {
    if (k > from) out.push(separator(blocks[k - 1], blocks[k]));
    out.push(lines(blocks, k));
  }
}

/** The kept text of the chunk blocks[from..to], written again when any of its blocks changed. */
function chunkText(blocks: readonly Block[], from: number, to: number): string {
  const kept = chunks.get(blocks[from]);
  const n = to - from + 1;
  if (kept && kept.first === (from === 0) && kept.blocks.length === n) {
    let same = true;
    for (let i = 0; i < n && same; i++) same = kept.blocks[i] === blocks[from + i] && kept.lines[i] === lines(blocks, from + i);
    if (same) return kept.text;
  }
  const out: string[] = [];
  joinLines(blocks, from, to, out);
  const chunk: Chunk = { first: from === 0, blocks: blocks.slice(from, to + 1), lines: [], text: out.join('') };
  for (let k = from; k <= to; k++) chunk.lines.push(lines(blocks, k));
  chunks.set(blocks[from], chunk);
  return chunk.text;
}

/** The body text of blocks[from..to), separators between them included. */
function writeRange(blocks: readonly Block[], from: number, to: number): string {
  const out: string[] = [];
  for (let k = from; k < to; ) {
    let end = k;
    while (end < to - 1 && !endsChunk(blocks[end])) end++;
    if (k > from) out.push(separator(blocks[k - 1], blocks[k]));
    const whole = (k === 0 || endsChunk(blocks[k - 1])) && (endsChunk(blocks[end]) || end === blocks.length - 1);
    if (whole) out.push(chunkText(blocks, k, end));
    else joinLines(blocks, k, end, out);
    k = end + 1;
  }
  return out.join('');
}

/**
 * Writes the file after each change as `composeBlockDocument` does, faster:
 * the body is joined from kept chunks, and while the user types into one
 * block the text before and after it is kept from the last write as long as
 * the block list is the same list (every structural change makes a new one)
 * and the same block changes, so a keystroke writes one block and joins three
 * strings.
 */
export class FileWriter {
  private kept: { blocks: readonly Block[]; index: number; head: string; tail: string } | null = null;

  /** The file text; `changed` is the index of the only block changed since the last call, when there is one. */
  write(frontmatter: string, blocks: readonly Block[], changed?: number): string {
    const n = blocks.length;
    if (changed === undefined || changed < 0 || changed >= n) {
      this.kept = null;
      return fileOfBody(frontmatter, writeRange(blocks, 0, n));
    }
    const kept = this.kept;
    if (!kept || kept.blocks !== blocks || kept.index !== changed) {
      const head = writeRange(blocks, 0, changed) + (changed > 0 ? separator(blocks[changed - 1], blocks[changed]) : '');
      const tail = (changed < n - 1 ? separator(blocks[changed], blocks[changed + 1]) : '') + writeRange(blocks, changed + 1, n);
      this.kept = { blocks, index: changed, head, tail };
    }
    return fileOfBody(frontmatter, this.kept!.head + lines(blocks, changed) + this.kept!.tail);
  }
}
