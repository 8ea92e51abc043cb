// The emoji button of a callout and its picker. The picker is drawn in the
// editor's root, outside the rows (which clip what leaves them), and stays
// open until an emoji is chosen or the button is pressed again.
import { createPortal } from 'preact/compat';
import { useRef, useState } from 'preact/hooks';
import { DEFAULT_CALLOUT_EMOJI } from './block-ops';
import type { EditorCore } from './editor-core';

export const calloutEmojis = ['💡', '📌', '⚠️', '✅', '🔥', '📝', '❗', 'ℹ️', '⭐', '🚀', '🧠', '❤️'] as const;

export function CalloutEmoji({ core, id, emoji }: { core: EditorCore; id: string; emoji: string | undefined }) {
  const [open, setOpen] = useState(false);
  const button = useRef<HTMLButtonElement | null>(null);
  const box = open ? button.current?.getBoundingClientRect() : undefined;
  return (
    <>
      <button ref={button} type="button" class="bn-callout-emoji" title="Change icon" aria-label="Change icon" aria-expanded={open} onClick={() => setOpen(!open)}>
        {emoji || DEFAULT_CALLOUT_EMOJI}
      </button>
      {open &&
        box &&
        createPortal(
          <div class="bn-emoji-pop" role="menu" style={{ position: 'fixed', left: `${box.left}px`, top: `${box.bottom + 4}px` }}>
            {calloutEmojis.map((e) => (
              <button
                key={e}
                type="button"
                role="menuitem"
                class={e === (emoji || DEFAULT_CALLOUT_EMOJI) ? 'is-on' : undefined}
                onClick={() => {
                  setOpen(false);
                  core.changeBlockFields(id, (b) => {
                    b.emoji = e;
                  });
                }}
              >
                {e}
              </button>
            ))}
          </div>,
          core.root ?? button.current!.ownerDocument.body,
        )}
    </>
  );
}
