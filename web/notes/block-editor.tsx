// The rich editing view of a note: its body as a list of blocks, typed into,
// reshaped by markdown shortcuts and the slash menu, split and joined with
// Enter and Backspace. The host gets the whole file text on every change and
// may hand any text back; its own echo and front-matter changes leave the
// blocks and the caret alone.
import { memo } from 'preact/compat';
import { useLayoutEffect, useReducer, useRef } from 'preact/hooks';
import { BlockRow } from './block-row';
import { EditorCore, blockSignature } from './editor-core';
import { SlashMenu } from './slash-menu';

export interface BlockEditorProps {
  markdown: string;
  onChange: (text: string) => void;
  onOpenNote: (name: string) => void;
}

export function BlockEditor({ markdown, onChange, onOpenNote }: BlockEditorProps) {
  const [, redraw] = useReducer((n: number, _: void) => n + 1, 0);
  const coreRef = useRef<EditorCore | null>(null);
  if (!coreRef.current) coreRef.current = new EditorCore(markdown, { onChange, onOpenNote });
  const core = coreRef.current;
  core.host = { onChange, onOpenNote };
  core.redraw = redraw;
  core.adopt(markdown);

  return (
    <div class="bn-editor">
      <BlockList core={core} version={core.version} />
      <SlashMenu core={core} />
    </div>
  );
}

/** The rows, drawn again only when the version moves (a structural change). */
const BlockList = memo(function BlockList({ core }: { core: EditorCore; version: number }) {
  useLayoutEffect(() => core.afterDraw());
  return (
    <div class="bn-blocks">
      {core.blocks.map((block) => (
        <BlockRow key={block.id} core={core} block={block} signature={blockSignature(block)} />
      ))}
    </div>
  );
}, (a, b) => a.core === b.core && a.version === b.version);
