// One pointer drag followed to its end: the resizers, splitters and the
// Gantt's bars share it.

/**
 * Calls MOVE for each pointer move on TARGET until the button is released or
 * the pointer is cancelled, then END once with the event that ended it, so a
 * caller can tell a release from a cancel. Answers a stop that ends the drag
 * early (an unmount, a newer drag, a lost capture): END then gets no event.
 * With POINTER_ID, the events of other pointers are left alone.
 */
export function followPointer(
  target: EventTarget,
  move: (ev: PointerEvent) => void,
  end: (ev?: PointerEvent) => void = () => {},
  pointerId?: number,
): () => void {
  let done = false;
  const ours = (ev: Event) => pointerId === undefined || (ev as PointerEvent).pointerId === pointerId;
  const onMove = (ev: Event) => {
    if (ours(ev)) move(ev as PointerEvent);
  };
  const onEnd = (ev: Event) => {
    if (ours(ev)) stop(ev as PointerEvent);
  };
  const stop = (ev?: PointerEvent) => {
    if (done) return;
    done = true;
    target.removeEventListener('pointermove', onMove);
    target.removeEventListener('pointerup', onEnd);
    target.removeEventListener('pointercancel', onEnd);
    end(ev);
  };
  target.addEventListener('pointermove', onMove);
  target.addEventListener('pointerup', onEnd);
  target.addEventListener('pointercancel', onEnd);
  return () => stop();
}
