// One pointer drag followed to its end: the resizers and splitters share it.

/**
 * Calls MOVE for each pointer move on TARGET until the button is released or
 * the pointer is cancelled, then END once. Answers a stop that ends the drag
 * early (an unmount, a newer drag), END included.
 */
export function followPointer(target: EventTarget, move: (ev: PointerEvent) => void, end: () => void = () => {}): () => void {
  let done = false;
  const onMove = (ev: Event) => move(ev as PointerEvent);
  const stop = () => {
    if (done) return;
    done = true;
    target.removeEventListener('pointermove', onMove);
    target.removeEventListener('pointerup', stop);
    target.removeEventListener('pointercancel', stop);
    end();
  };
  target.addEventListener('pointermove', onMove);
  target.addEventListener('pointerup', stop);
  target.addEventListener('pointercancel', stop);
  return stop;
}
