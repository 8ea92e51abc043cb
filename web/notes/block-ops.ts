// Field rules of the editor's block changes, as plain functions over block
// records: what a block keeps and gains when it changes type, what Enter and
// Backspace make of it, and copies for duplicating.
import { isListType, newBlockId, type Block, type BlockType } from './note-document';

export const MAX_DEPTH = 8;
export const DEFAULT_CALLOUT_EMOJI = '💡';
export const DEFAULT_CALLOUT_COLOR = 'blue';

export function newParagraph(text = ''): Block {
  return { id: newBlockId(), type: 'paragraph', text };
}

/**
 * Turns a block into another type in place. Fields the new type does not use
 * stay on the record (they are not written), so turning back before the note
 * is read again restores them; only the tick and the depth go, as the type
 * that would write them changes.
 */
export function turnFields(block: Block, type: BlockType): void {
  block.type = type;
  if (type !== 'todo') delete block.checked;
  if (!isListType(type)) delete block.depth;
  if (type === 'code') block.lang = block.lang ?? '';
  if (type === 'todo') block.checked = block.checked ?? false;
  if (type === 'callout') {
    block.emoji = block.emoji ?? DEFAULT_CALLOUT_EMOJI;
    block.color = block.color ?? DEFAULT_CALLOUT_COLOR;
  }
  if (type === 'table' && !block.rows?.length) block.rows = [['', ''], ['', '']];
  if (type === 'toggle' && !block.rows?.length) block.rows = [['']];
  if (type === 'image') block.text = block.text ?? '';
}

/** A block back to a plain paragraph, its text kept (Backspace at the start, Enter in an empty list item). */
export function toParagraph(block: Block): void {
  block.type = 'paragraph';
  delete block.checked;
  delete block.depth;
}

/** The block Enter makes after `block` for the text after the caret: a list item goes on as the same kind at the same depth. */
export function blockAfterSplit(block: Block, after: string): Block {
  if (!isListType(block.type)) return newParagraph(after);
  const next: Block = { id: newBlockId(), type: block.type, text: after };
  if (block.depth) next.depth = block.depth;
  if (block.type === 'todo') next.checked = false;
  return next;
}

/** A list item's depth one level in (+1) or out (-1), held within 0 to 8; 0 is stored as absent. */
export function shiftDepth(block: Block, delta: 1 | -1): void {
  const depth = Math.max(0, Math.min(MAX_DEPTH, (block.depth ?? 0) + delta));
  if (depth === 0) delete block.depth;
  else block.depth = depth;
}

/** Every field copied, the rows row by row and the alignments, under a new id. */
export function copyBlock(block: Block): Block {
  const copy: Block = { ...block, id: newBlockId() };
  if (block.rows) copy.rows = block.rows.map((row) => [...row]);
  if (block.align) copy.align = [...block.align];
  return copy;
}


/**
 * A table without column c: the cell goes from every row and the column's
 * alignment goes with it, so the columns after it keep theirs.
 */
export function deleteTableColumn(block: Block, rows: readonly (readonly string[])[], c: number): void {
  block.rows = rows.map((row) => row.filter((_, i) => i !== c));
  if (!block.align) return;
  const align = block.align.filter((_, i) => i !== c);
  while (align.length > 0 && align[align.length - 1] === 'none') align.pop();
  if (align.length > 0) block.align = align;
  else delete block.align;
}
