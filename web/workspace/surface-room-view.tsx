// The two pieces a surface places for the room rule (surface-room.ts): the
// wrapper of a side pane, which keeps the pane mounted while it is folded,
// and the toggle in the surface's header that opens the folded panes over the
// main content.
import type { ComponentChildren } from 'preact';
import { useLayoutEffect, useRef } from 'preact/hooks';
import { Icon } from '../foundation/icons';
import { roomColumn, type PaneSide, type SurfaceRoom } from './surface-room';

/**
 * Where an open folded pane lies: at the main content's edge on its own side
 * (past the panes still in the row), in the CSS pixels of the surface's root.
 */
function placeOver(wrapper: HTMLElement, side: PaneSide, offset: number): void {
  const root = wrapper.offsetParent as HTMLElement | null;
  const main = root?.querySelector<HTMLElement>('[data-room-main]');
  let edge = 0;
  if (root && main && main.offsetParent === root) {
    edge = side === 'start' ? main.offsetLeft : root.clientWidth - main.offsetLeft - main.offsetWidth;
  }
  const at = Math.max(0, edge) + offset;
  wrapper.style.setProperty(side === 'start' ? 'left' : 'right', `${at}px`);
  // Never past the root's other edge: a pane wider than the room left scrolls in its box.
  wrapper.style.maxWidth = `calc(100% - ${at}px)`;
}

/**
 * A side pane and its divider. In the row the wrapper draws no box of its own
 * (its children sit in the surface's row); folded it is out of the row and,
 * while the folded panes are open, lies over the main content at its edge.
 * The pane is never unmounted by folding, so what it shows is kept.
 */
export function RoomPane({ room, id, children }: { room: SurfaceRoom; id: string; children: ComponentChildren }) {
  const el = useRef<HTMLDivElement | null>(null);
  const folded = room.folded(id);
  const side = room.side(id);
  const over = folded && room.open === side;
  const offset = room.offset(id);
  // Placed again when the column changes while it is open.
  const column = over ? roomColumn.value : null;
  useLayoutEffect(() => {
    const wrapper = el.current;
    if (!wrapper) return;
    for (const prop of ['left', 'right', 'max-width']) wrapper.style.removeProperty(prop);
    if (over) placeOver(wrapper, side, offset);
  }, [over, side, offset, column]);
  const cls = `room-pane is-${side}${folded ? ' is-folded' : ''}${over ? ' is-over' : ''}`;
  return (
    <div class={cls} ref={el} data-room-pane={id}>
      {children}
    </div>
  );
}

interface ToggleProps {
  room: SurfaceRoom;
  label: string;
  /** The side whose folded panes it opens. */
  side?: PaneSide;
  class?: string;
}

/** A toggle in the surface's header; shown only while a pane of its side that opens over the content is folded. */
export function RoomToggle({ room, label, side = 'start', class: extra = '' }: ToggleProps) {
  if (!room.canOpen(side)) return null;
  const on = room.open === side;
  return (
    <button
      type="button"
      class={`plx-iconbtn room-toggle is-${side}${on ? ' is-on' : ''}${extra ? ` ${extra}` : ''}`}
      title={label}
      aria-label={label}
      aria-expanded={on}
      data-room-toggle=""
      onClick={() => room.setOpen(on ? null : side)}
    >
      <Icon name="panel" size={16} glow={false} />
    </button>
  );
}
