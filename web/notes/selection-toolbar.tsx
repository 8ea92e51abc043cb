// The toolbar over selected text in a field: six formats, each acting on the
// pointer press so the selection survives (the press itself is cancelled).
import { Icon, type IconName } from '../foundation/icons';
import type { EditorCore, InlineTag } from './editor-core';

const BUTTONS: ReadonlyArray<{ title: string; label: string; icon?: IconName; tag?: InlineTag }> = [
  { title: 'Bold (Ctrl+B)', label: 'Bold', icon: 'bold', tag: 'strong' },
  { title: 'Italic (Ctrl+I)', label: 'Italic', icon: 'italic', tag: 'em' },
  { title: 'Strikethrough', label: 'Strikethrough', icon: 'strikethrough', tag: 's' },
  { title: 'Code (Ctrl+E)', label: 'Code', icon: 'code', tag: 'code' },
  { title: 'Highlight', label: 'Highlight', tag: 'mark' },
  { title: 'Link (Ctrl+K)', label: 'Link', icon: 'link' },
];

export function SelectionToolbar({ core }: { core: EditorCore }) {
  const bar = core.toolbar.value;
  if (!bar) return null;
  return (
    <div
      class="bn-bar"
      role="toolbar"
      aria-label="Inline formatting"
      style={{ position: 'fixed', left: `${bar.x}px`, top: `${bar.y}px` }}
      onPointerDown={(e) => e.preventDefault()}
      onMouseDown={(e) => e.preventDefault()}
    >
      {BUTTONS.map((b) => (
        <button
          key={b.label}
          type="button"
          title={b.title}
          aria-label={b.label}
          onPointerDown={(e) => {
            e.preventDefault();
            if (e.button !== 0) return;
            if (b.tag) core.wrapSelection(b.tag, bar.id);
            else core.insertLink(bar.id);
          }}
        >
          {b.icon ? <Icon name={b.icon} size={15} glow={false} /> : <span class="bn-hl">H</span>}
        </button>
      ))}
    </div>
  );
}
