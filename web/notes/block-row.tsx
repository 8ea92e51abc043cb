// One row of the block list: the slot of its gutter (see row-gutter.tsx) and
// the body of its block type. A row
// draws again only when its block changed structurally, its number changed or
// a drag marks it; text typed into its field redraws nothing.
//
// Every text type draws its field second in the row's content, after an
// optional marker, so a type change (a paragraph becoming a bullet or a quote)
// keeps the very field element and the caret in it.
import { memo } from 'preact/compat';
import { useRef } from 'preact/hooks';
import { Icon } from '../foundation/icons';
import { DEFAULT_CALLOUT_COLOR } from './block-ops';
import { CalloutEmoji } from './callout-emoji';
import { CodeBlock } from './code-block';
import { EditableText } from './editable-text';
import type { EditorCore } from './editor-core';
import { ImageBlock } from './image-block';
import { lineCount, useLiveValue } from './live-value';
import { isListType, type Block, type BlockType } from './note-document';
import { TableBlock } from './table-block';

/** Rows drawn since the page loaded; the browser tests and benches read it. */
export const editorStats = { rowRenders: 0 };

/** Indentation of list items per depth level, in pixels. */
export const INDENT_PER_DEPTH = 24;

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
  /**
   * The block's lines as written when the list was drawn (`writeBlockMemo`,
   * which the last emit has just filled): a row draws again exactly when what
   * its block writes changed.
   */
  signature: string;
  /** The display number of a numbered item (0 otherwise). */
  number: number;
  dragging: boolean;
  over: boolean;
}

function ToggleBody({ core, block }: { core: EditorCore; block: Block }) {
  const ref = useRef<HTMLTextAreaElement | null>(null);
  const body = block.rows?.[0]?.[0] ?? '';
  useLiveValue(ref, body);
  return (
    <textarea
      ref={ref}
      class="bn-toggle-body"
      placeholder="Empty toggle. Body is markdown."
      rows={lineCount(body)}
      defaultValue={body}
      onInput={(e) => {
        const el = e.currentTarget;
        el.rows = lineCount(el.value);
        core.liveChange(block.id, (b) => {
          b.rows = [[el.value]];
        });
      }}
    />
  );
}

/** What stands before a field: the bullet, the number, the check box, the callout's emoji or the toggle's caret. */
function marker(core: EditorCore, block: Block, number: number) {
  switch (block.type) {
    case 'bullet':
      return <span class="bn-bullet" aria-hidden="true">•</span>;
    case 'numbered':
      return <span class="bn-num">{number}.</span>;
    case 'todo':
      return (
        <button
          type="button"
          class={block.checked ? 'bn-check is-done' : 'bn-check'}
          role="checkbox"
          aria-checked={block.checked ? 'true' : 'false'}
          onClick={() =>
            core.changeBlockFields(block.id, (b) => {
              b.checked = !b.checked;
            })
          }
        >
          {block.checked && <Icon name="check" size={12} glow={false} />}
        </button>
      );
    case 'callout':
      return <CalloutEmoji core={core} id={block.id} emoji={block.emoji} />;
    case 'toggle':
      return (
        <button
          type="button"
          class={block.collapsed ? 'bn-toggle-caret' : 'bn-toggle-caret is-open'}
          aria-label="Toggle"
          aria-expanded={!block.collapsed}
          onClick={() =>
            core.changeBlockFields(block.id, (b) => {
              b.collapsed = !b.collapsed;
            })
          }
        >
          <Icon name="chevron" size={13} glow={false} />
        </button>
      );
    default:
      return null;
  }
}

function contentClass(block: Block): string {
  switch (block.type) {
    case 'quote':
      return 'bn-content bn-quote';
    case 'todo':
      return block.checked ? 'bn-content bn-todo is-done' : 'bn-content bn-todo';
    case 'bullet':
    case 'numbered':
      return 'bn-content bn-li';
    case 'callout':
      return `bn-content bn-callout bn-cl-${block.color || DEFAULT_CALLOUT_COLOR}`;
    case 'toggle':
      return 'bn-content bn-toggle';
    default:
      return 'bn-content';
  }
}

function body(core: EditorCore, block: Block) {
  switch (block.type) {
    case 'divider':
      return <hr class="bn-divider" aria-hidden="true" />;
    case 'code':
      return <CodeBlock core={core} block={block} />;
    case 'image':
      return <ImageBlock core={core} block={block} />;
    case 'table':
      return <TableBlock core={core} block={block} />;
    default:
      return null;
  }
}

function Row({ core, block, number, dragging, over }: BlockRowProps) {
  editorStats.rowRenders++;
  const field = FIELDS[block.type];
  const depth = isListType(block.type) ? Math.max(0, Math.floor(block.depth ?? 0)) : 0;
  let cls = 'bn-row';
  if (dragging) cls += ' is-dragging';
  if (over) cls += ' is-over';
  return (
    <div class={cls} data-bid={block.id}>
      <div class="bn-gutter" />
      <div class={contentClass(block)} style={depth ? { marginLeft: `${depth * INDENT_PER_DEPTH}px` } : undefined}>
        {field ? marker(core, block, number) : null}
        {field ? <EditableText core={core} id={block.id} text={block.text} kind={field.kind} placeholder={field.placeholder} /> : body(core, block)}
        {block.type === 'toggle' && !block.collapsed ? <ToggleBody core={core} block={block} /> : null}
      </div>
    </div>
  );
}

export const BlockRow = memo(
  Row,
  (a, b) =>
    a.block.id === b.block.id &&
    a.signature === b.signature &&
    a.number === b.number &&
    a.dragging === b.dragging &&
    a.over === b.over &&
    a.core === b.core,
);
