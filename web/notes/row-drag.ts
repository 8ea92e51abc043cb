// Dragging a row by its handle with pointer events. The row under the pointer
// is looked up from the point itself (the pointer is captured by the handle),
// and the drop goes by where the pointer is released. Every other way a drag
// can end (released outside the window, cancelled, capture lost, the window
// losing the focus) moves nothing, and no listener outlives the drag.
import type { EditorCore } from './editor-core';

/** Movement, in pixels, after which a press on the handle counts as a drag rather than a click. */
const CLICK_SLOP = 4;

function rowAt(core: EditorCore, x: number, y: number): string | null {
  const doc = core.root?.ownerDocument;
  const view = doc?.defaultView;
  if (!doc || !view || x < 0 || y < 0 || x >= view.innerWidth || y >= view.innerHeight) return null;
  // The topmost element under the point once the drag's cover is passed.
  const top = doc.elementsFromPoint(x, y).find((el) => !el.classList.contains('bn-drag-cover'));
  const row = top?.closest('.bn-row');
  return row && core.root!.contains(row) ? row.getAttribute('data-bid') : null;
}

export function beginRowDrag(core: EditorCore, id: string, e: PointerEvent): void {
  if (e.button !== 0) return;
  // Keeps the focus and the selection where they are, and starts no text selection.
  e.preventDefault();
  core.cancelDrag?.();
  const handle = e.currentTarget as HTMLElement;
  const view = handle.ownerDocument.defaultView ?? window;
  const pointerId = e.pointerId;
  const x0 = e.clientX;
  const y0 = e.clientY;
  let travelled = false;
  core.swallowHandleClick = false;
  core.drag.value = { id, over: null };

  const over = (target: string | null) => {
    const now = core.drag.peek();
    if (now && now.over !== target) core.drag.value = { id, over: target };
  };
  const onMove = (ev: PointerEvent) => {
    if (ev.pointerId !== pointerId) return;
    if (Math.abs(ev.clientX - x0) > CLICK_SLOP || Math.abs(ev.clientY - y0) > CLICK_SLOP) travelled = true;
    over(rowAt(core, ev.clientX, ev.clientY));
  };
  const onUp = (ev: PointerEvent) => {
    if (ev.pointerId !== pointerId) return;
    const target = rowAt(core, ev.clientX, ev.clientY);
    end();
    core.swallowHandleClick = travelled;
    if (target && target !== id) core.dropBlock(id, target);
  };
  const onCancel = (ev: Event) => {
    if (ev instanceof PointerEvent && ev.pointerId !== pointerId) return;
    end();
    core.swallowHandleClick = travelled;
  };
  const end = () => {
    view.removeEventListener('pointermove', onMove);
    view.removeEventListener('pointerup', onUp);
    view.removeEventListener('pointercancel', onCancel);
    view.removeEventListener('blur', onCancel);
    handle.removeEventListener('lostpointercapture', onCancel);
    try {
      if (handle.hasPointerCapture?.(pointerId)) handle.releasePointerCapture(pointerId);
    } catch {
      // The pointer is gone already.
    }
    if (core.cancelDrag === end) core.cancelDrag = null;
    core.drag.value = null;
  };

  view.addEventListener('pointermove', onMove);
  view.addEventListener('pointerup', onUp);
  view.addEventListener('pointercancel', onCancel);
  view.addEventListener('blur', onCancel);
  try {
    handle.setPointerCapture?.(pointerId);
    handle.addEventListener('lostpointercapture', onCancel);
  } catch {
    // Without capture the window still hears the pointer while it stays inside.
  }
  core.cancelDrag = end;
}
