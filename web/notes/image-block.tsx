// An image block: the picture at its address (vault images loaded from the
// vault), a button to change the address, or one to set it when there is none.
import { useEffect, useRef } from 'preact/hooks';
import { Icon } from '../foundation/icons';
import { hydrateVaultLinks } from '../foundation/vault-links';
import type { EditorCore } from './editor-core';
import { safeImageSrc } from './inline-markdown';
import type { Block } from './note-document';

export function ImageBlock({ core, block }: { core: EditorCore; block: Block }) {
  const box = useRef<HTMLDivElement | null>(null);
  const address = block.text;
  const alt = block.rows?.[0]?.[0] ?? '';

  // Each address is loaded once; the next address (or the view going) undoes it.
  useEffect(() => {
    if (!address || !box.current) return;
    return hydrateVaultLinks(box.current);
  }, [address]);

  const setAddress = (value: string) =>
    core.changeBlockFields(block.id, (b) => {
      b.text = value;
    });

  if (!address) {
    return (
      <div class="bn-image bn-image--empty">
        <button
          type="button"
          class="bn-image-set"
          onClick={() => {
            const answer = window.prompt('Image URL (https://… or vault://path)');
            if (answer) setAddress(answer);
          }}
        >
          <Icon name="image" size={22} glow={false} /> Set image
        </button>
      </div>
    );
  }
  return (
    <div class="bn-image" ref={box}>
      {/* An address of another kind stays in the note but is not loaded. */}
      <img src={safeImageSrc(address)} alt={alt} />
      <button
        type="button"
        class="bn-image-change"
        title="Change image"
        aria-label="Change image"
        onClick={() => {
          const answer = window.prompt('Image URL', address);
          if (answer !== null) setAddress(answer);
        }}
      >
        <Icon name="edit" size={13} glow={false} />
      </button>
    </div>
  );
}
