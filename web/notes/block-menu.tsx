// The menu of one block, opened from its row's handle: turn it into another
// type, colour a callout, duplicate, move or delete it. A transparent layer
// over the window closes it on a click anywhere else.
import { Icon, type IconName } from '../foundation/icons';
import { DEFAULT_CALLOUT_COLOR } from './block-ops';
import type { EditorCore } from './editor-core';
import { turnIntoItems } from './slash-items';

export const calloutColors = ['blue', 'amber', 'green', 'red', 'violet', 'gray'] as const;

function Entry({ icon, label, danger, rotate, onClick }: { icon: IconName; label: string; danger?: boolean; rotate?: number; onClick: () => void }) {
  return (
    <button type="button" role="menuitem" class={danger ? 'bn-menu-item is-danger' : 'bn-menu-item'} onClick={onClick}>
      <Icon name={icon} size={14} glow={false} class={rotate ? `bn-rot${rotate}` : undefined} />
      <span>{label}</span>
    </button>
  );
}

/** `version` draws the menu again after each structural change (a swatch marks the colour just chosen). */
export function BlockMenu({ core }: { core: EditorCore; version: number }) {
  const menu = core.blockMenu.value;
  if (!menu) return null;
  const block = core.block(menu.id);
  if (!block) return null;
  const index = () => core.indexOf(menu.id);
  return (
    <>
      <div class="bn-menu-layer" onClick={() => core.closeBlockMenu()} onContextMenu={(e) => e.preventDefault()} />
      <div class="bn-menu" role="menu" aria-label="Block" style={{ position: 'fixed', left: `${menu.left}px`, top: `${menu.top}px`, maxHeight: `${Math.max(200, window.innerHeight - menu.top - 8)}px` }}>
        <button type="button" role="menuitem" aria-expanded={menu.turnOpen} class="bn-menu-item bn-menu-turn" onClick={() => core.toggleTurnInto()}>
          <Icon name="edit" size={14} glow={false} />
          <span>Turn into</span>
          <span class="bn-menu-more">▸</span>
        </button>
        {menu.turnOpen && (
          <div class="bn-menu-sub" role="menu" aria-label="Turn into">
            {turnIntoItems.map((item) => (
              <button
                key={item.type}
                type="button"
                role="menuitem"
                class={item.type === block.type ? 'bn-menu-item is-active' : 'bn-menu-item'}
                onClick={() => {
                  core.closeBlockMenu();
                  core.turnBlockInto(menu.id, item.type);
                }}
              >
                <Icon name={item.icon} size={13} glow={false} />
                <span>{item.label}</span>
              </button>
            ))}
          </div>
        )}
        {block.type === 'callout' && (
          <div class="bn-swatches">
            {calloutColors.map((color) => (
              <button
                key={color}
                type="button"
                title={color}
                aria-label={color}
                class={`bn-swatch bn-cl-${color}${(block.color || DEFAULT_CALLOUT_COLOR) === color ? ' is-on' : ''}`}
                onClick={() =>
                  core.changeBlockFields(menu.id, (b) => {
                    b.color = color;
                  })
                }
              />
            ))}
          </div>
        )}
        <div class="bn-menu-sep" role="separator" />
        <Entry icon="layers" label="Duplicate" onClick={() => core.duplicateBlock(index())} />
        <Entry icon="arrow" label="Move up" rotate={-90} onClick={() => core.moveBlock(index(), -1)} />
        <Entry icon="arrow" label="Move down" rotate={90} onClick={() => core.moveBlock(index(), 1)} />
        <div class="bn-menu-sep" role="separator" />
        <Entry icon="trash" label="Delete" danger onClick={() => core.deleteBlock(index())} />
      </div>
    </>
  );
}
