// One row of the block list. A row draws again only when its block's content
// changed structurally; text typed into its field redraws nothing.
import { memo } from 'preact/compat';
import { EditableText } from './editable-text';
import type { EditorCore } from './editor-core';
import { blockToMarkdown, type Block, type BlockType } from './note-document';

/** Rows drawn since the page loaded; the browser tests and benches read it. */
export const editorStats = { rowRenders: 0 };

/** The class and placeholder of the field each block type edits, for the types that have one. */
export const FIELDS: Partial<Record<BlockType, { kind: string; placeholder: string }>> = {
  paragraph: { kind: 'bn-p', placeholder: "Write, or press '/' for commands" },
  h1: { kind: 'bn-h1', placeholder: 'Heading 1' },
  h2: { kind: 'bn-h2', placeholder: 'Heading 2' },
  h3: { kind: 'bn-h3', placeholder: 'Heading 3' },
  quote: { kind: 'bn-quote-text', placeholder: 'Quote' },
  bullet: { kind: 'bn-li-text', placeholder: 'List' },
  numbered: { kind: 'bn-li-text', placeholder: 'List' },
  todo: { kind: 'bn-li-text', placeholder: 'To-do' },
  callout: { kind: 'bn-callout-text', placeholder: 'Callout…' },
  toggle: { kind: 'bn-toggle-summary', placeholder: 'Toggle' },
};

export interface BlockRowProps {
  core: EditorCore;
  block: Block;
  /** `blockSignature` of the block when the list was drawn. */
  signature: string;
}

function Row({ core, block }: BlockRowProps) {
  editorStats.rowRenders++;
  const field = FIELDS[block.type];
  return (
    <div class="bn-row" data-bid={block.id}>
      {field ? (
        <EditableText core={core} id={block.id} text={block.text} kind={field.kind} placeholder={field.placeholder} />
      ) : (
        <pre class="bn-standin">{blockToMarkdown(block)}</pre>
      )}
    </div>
  );
}

export const BlockRow = memo(Row, (a, b) => a.block.id === b.block.id && a.signature === b.signature && a.core === b.core);
