// The gutter of the row under the pointer: "Add block below" and the handle
// that drags the row or opens its menu. Every row keeps an empty gutter slot;
// only the row last under the pointer gets the buttons, drawn into its slot,
// so a long note does not carry two buttons and their icons per row.
import { createPortal } from 'preact/compat';
import { Icon } from '../foundation/icons';
import type { EditorCore } from './editor-core';
import { beginRowDrag } from './row-drag';

/** `version` draws the gutter again after structural changes, when its row's slot may be a new element. */
export function RowGutter({ core }: { core: EditorCore; version: number }) {
  const id = core.hovered.value;
  const row = id ? (core.fields.get(id)?.closest('.bn-row') ?? core.root?.querySelector(`.bn-row[data-bid="${CSS.escape(id)}"]`)) : null;
  const slot = row?.querySelector<HTMLElement>(':scope > .bn-gutter');
  if (!id || !slot) return null;
  return createPortal(
    <>
      <button
        type="button"
        tabIndex={-1}
        class="bn-gutter-btn"
        title="Add block below"
        aria-label="Add block below"
        onClick={() => core.addBlockBelow(core.indexOf(id))}
      >
        <Icon name="plus" size={13} glow={false} />
      </button>
      <button
        type="button"
        tabIndex={-1}
        class="bn-gutter-btn bn-handle"
        title="Drag to move · click for menu"
        aria-label="Drag to move · click for menu"
        onPointerDown={(e) => beginRowDrag(core, id, e)}
        onClick={(e) => {
          e.stopPropagation();
          if (core.swallowHandleClick) {
            core.swallowHandleClick = false;
            return;
          }
          core.openBlockMenu(id, e.clientX, e.clientY);
        }}
      >
        <Icon name="grip" size={14} glow={false} />
      </button>
    </>,
    slot,
  );
}
