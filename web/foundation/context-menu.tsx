// The floating right-click menu. It opens at the pointer, moved inward so it
// fits the window, and asks its owner to close it on any click, context menu or
// loss of focus elsewhere; each item's action closes it through the owner.

import { useEffect } from 'preact/hooks';
import { Icon, type IconName } from './icons';

export interface ContextMenuItem {
  label: string;
  icon: IconName | (string & {});
  danger?: boolean;
  run: () => void;
}

export interface ContextMenuProps {
  x: number;
  y: number;
  items: readonly ContextMenuItem[];
  onClose: () => void;
}

export const MENU_WIDTH_ROOM = 190;
export const MENU_ROW_HEIGHT = 36;
export const MENU_PADDING = 16;

/** Where the menu's top-left corner goes for a pointer at (x, y). */
export function menuPosition(x: number, y: number, itemCount: number, viewWidth: number, viewHeight: number) {
  return {
    left: Math.min(x, viewWidth - MENU_WIDTH_ROOM),
    top: Math.min(y, viewHeight - (MENU_ROW_HEIGHT * itemCount + MENU_PADDING)),
  };
}

export function ContextMenu({ x, y, items, onClose }: ContextMenuProps) {
  useEffect(() => {
    const close = () => onClose();
    window.addEventListener('click', close);
    window.addEventListener('contextmenu', close);
    window.addEventListener('blur', close);
    return () => {
      window.removeEventListener('click', close);
      window.removeEventListener('contextmenu', close);
      window.removeEventListener('blur', close);
    };
  }, [onClose]);

  const { left, top } = menuPosition(x, y, items.length, window.innerWidth, window.innerHeight);
  return (
    <div
      class="w3-menu"
      role="menu"
      style={{ position: 'fixed', left: `${left}px`, top: `${top}px` }}
      onClick={(e) => e.stopPropagation()}
      onContextMenu={(e) => e.preventDefault()}
    >
      {items.map((item, i) => (
        <button type="button" role="menuitem" key={i} class={item.danger ? 'is-danger' : undefined} onClick={() => item.run()}>
          <Icon name={item.icon} size={15} glow={false} /> {item.label}
        </button>
      ))}
    </div>
  );
}
