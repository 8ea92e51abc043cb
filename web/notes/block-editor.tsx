// The rich editing view of a note: its body as a list of blocks, typed into,
// reshaped by markdown shortcuts and the slash menu, split and joined with
// Enter and Backspace, dragged, turned and formatted from its menus. The host
// gets the whole file text on every change and may hand any text back; its
// own echo and front-matter changes leave the blocks and the caret alone.
import { memo } from 'preact/compat';
import { useCallback, useEffect, useLayoutEffect, useMemo, useReducer, useRef } from 'preact/hooks';
import { BlockMenu } from './block-menu';
import { BlockRow } from './block-row';
import { writeBlockMemo } from './block-markdown-memo';
import { EditorCore } from './editor-core';
import { listNumbers } from './list-numbers';
import { RowGutter } from './row-gutter';
import { SelectionToolbar } from './selection-toolbar';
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

  const setRoot = useCallback((el: HTMLDivElement | null) => {
    core.root = el;
  }, [core]);
  const onField = useCallback((e: Event) => core.onFieldEvent(e), [core]);

  // One selection listener per editor, for the toolbar; a drag in progress ends with the editor.
  useEffect(() => {
    const doc = core.root?.ownerDocument ?? document;
    const onSelection = () => core.updateToolbar();
    doc.addEventListener('selectionchange', onSelection);
    return () => {
      doc.removeEventListener('selectionchange', onSelection);
      core.dispose();
    };
  }, [core]);

  // Escape closes the block menu.
  const menuOpen = core.blockMenu.value !== null;
  useEffect(() => {
    if (!menuOpen) return;
    const onKey = (e: KeyboardEvent) => {
      if (e.key === 'Escape') core.closeBlockMenu();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [core, menuOpen]);

  return (
    <div
      class="bn-editor"
      ref={setRoot}
      onClick={(e) => core.onEditorClick(e)}
      onPointerOver={(e) => core.onPointerOver(e)}
      onBeforeInput={onField}
      onInput={onField}
      onKeyDown={onField}
      onPaste={onField}
      onFocusOut={onField}
      onCompositionStart={onField}
      onCompositionEnd={onField}
      onPointerDown={onField}
    >
      <BlockList core={core} version={core.version} shown={core.shown} />
      <RowGutter core={core} version={core.version} />
      <SlashMenu core={core} />
      <SelectionToolbar core={core} />
      <BlockMenu core={core} version={core.version} />
    </div>
  );
}

/**
 * The rows, drawn again when the version moves (a structural change), more
 * rows of a long note are due, or a drag moves over another row.
 */
const BlockList = memo(function BlockList({ core }: { core: EditorCore; version: number; shown: number }) {
  const drag = core.drag.value;
  useLayoutEffect(() => {
    core.afterDraw();
    core.growShown();
  });
  // Counted once per block list: a drag moving over rows draws the list again with the same blocks.
  const numbers = useMemo(() => listNumbers(core.blocks), [core.blocks]);
  const blocks = core.shown < core.blocks.length ? core.blocks.slice(0, core.shown) : core.blocks;
  // A drag's cursor comes from a cover over the page: a class on the list
  // would restyle every row when the drag starts and again when it drops.
  return (
    <>
      {drag ? <div class="bn-drag-cover" aria-hidden="true" /> : null}
      <div class="bn-blocks" aria-busy={blocks.length < core.blocks.length ? 'true' : undefined}>
        {blocks.map((block, i) => (
          <BlockRow
            key={block.id}
            core={core}
            block={block}
            signature={writeBlockMemo(block)}
            number={numbers[i]}
            dragging={drag?.id === block.id}
            over={drag !== null && drag.over === block.id && drag.over !== drag.id}
          />
        ))}
      </div>
    </>
  );
}, (a, b) => a.core === b.core && a.version === b.version && a.shown === b.shown);
