// The slash menu under the field of the block that owns it: the block types
// whose words match what follows the "/", the selected one marked. A press on
// an item picks it without taking the focus from the field.
import { useEffect, useReducer } from 'preact/hooks';
import { Icon } from '../foundation/icons';
import type { EditorCore } from './editor-core';
import { filterSlashItems } from './slash-items';

export function SlashMenu({ core }: { core: EditorCore }) {
  const state = core.slash.value;
  const [, bump] = useReducer((n: number, _: void) => n + 1, 0);
  // The menu is fixed on screen: it follows its field when the note scrolls.
  useEffect(() => {
    if (!state) return;
    const reflow = () => bump();
    window.addEventListener('scroll', reflow, true);
    window.addEventListener('resize', reflow);
    return () => {
      window.removeEventListener('scroll', reflow, true);
      window.removeEventListener('resize', reflow);
    };
  }, [state?.id]);

  if (!state) return null;
  const items = filterSlashItems(state.query);
  const field = core.fields.get(state.id);
  if (items.length === 0 || !field) return null;
  const box = field.getBoundingClientRect();
  return (
    <div class="bn-slash" role="listbox" aria-label="Insert block" style={{ position: 'fixed', left: `${box.left}px`, top: `${box.bottom + 4}px` }}>
      {items.map((item, i) => (
        <button
          type="button"
          role="option"
          aria-selected={i === state.index}
          key={item.type}
          class={i === state.index ? 'bn-slash-item is-active' : 'bn-slash-item'}
          onMouseEnter={() => core.selectSlash(i)}
          onMouseDown={(e) => {
            e.preventDefault();
            core.pickSlashItem(state.id, item);
          }}
        >
          <Icon name={item.icon} size={15} glow={false} />
          <span class="bn-slash-label">{item.label}</span>
          <span class="bn-slash-hint">{item.hint}</span>
        </button>
      ))}
    </div>
  );
}
