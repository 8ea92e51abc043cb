// A click that changes the page's layout (a text-size step grows or shrinks
// everything, and the top bar refits) must not move the control under the
// pointer, or a second click lands on its neighbour. The control's group is
// shifted back, by a transform that costs no layout, so the control's centre
// stays where the pointer is; it returns to its own place once the pointer
// leaves the group.

interface Anchor {
  control: HTMLElement;
  group: HTMLElement;
  /** Where the control's centre is held, in window pixels. */
  x: number;
  y: number;
  dx: number;
  dy: number;
  release: () => void;
}

let anchor: Anchor | null = null;

/**
 * Window pixels per pixel of the element boxes the engine reports: 1 where
 * boxes are reported as drawn, the zoom factor where they are reported
 * before the root's zoom.
 */
function boxScale(): number {
  const width = document.documentElement.getBoundingClientRect().width;
  return width > 0 ? window.innerWidth / width : 1;
}

function centre(el: HTMLElement): { x: number; y: number } {
  const r = el.getBoundingClientRect();
  const k = boxScale();
  return { x: (r.left + r.width / 2) * k, y: (r.top + r.height / 2) * k };
}

const rootZoom = () => Number.parseFloat(document.documentElement.style.zoom) || 1;

/** Shifts the anchored group so its control is back under the pointer. */
export function holdAnchor(): void {
  const a = anchor;
  if (!a) return;
  if (!a.control.isConnected) {
    a.release();
    return;
  }
  const now = centre(a.control);
  const zoom = rootZoom();
  a.dx += (a.x - now.x) / zoom;
  a.dy += (a.y - now.y) / zoom;
  a.group.style.transform = Math.abs(a.dx) < 0.25 && Math.abs(a.dy) < 0.25 ? '' : `translate(${a.dx}px, ${a.dy}px)`;
}

/**
 * Runs CHANGE for a click on CONTROL (inside GROUP) and keeps the control
 * where it was. A click from the keyboard (no pointer) just runs the change.
 */
export function keepInPlace(e: MouseEvent, group: HTMLElement | null, change: () => void): void {
  const control = e.currentTarget as HTMLElement | null;
  if (!control || !group || e.detail === 0) {
    change();
    return;
  }
  const at = centre(control);
  if (anchor && anchor.group !== group) anchor.release();
  if (!anchor) {
    const a: Anchor = {
      control,
      group,
      x: at.x,
      y: at.y,
      dx: 0,
      dy: 0,
      release: () => {
        group.removeEventListener('pointerleave', a.release);
        group.style.transform = '';
        group.style.removeProperty('position');
        group.style.removeProperty('z-index');
        if (anchor === a) anchor = null;
      },
    };
    group.addEventListener('pointerleave', a.release);
    // Shifted over its neighbours, it stays the one the pointer hits.
    group.style.position = 'relative';
    group.style.zIndex = '1';
    anchor = a;
  } else {
    anchor.control = control;
    anchor.x = at.x;
    anchor.y = at.y;
  }
  change();
  holdAnchor();
}
