import { describe, expect, it } from 'vitest';
import { followPointer } from './follow-pointer';

const pointer = (type: string, pointerId = 1, clientX = 0) => Object.assign(new Event(type), { pointerId, clientX }) as unknown as PointerEvent;

describe('followPointer', () => {
  it('hands END the event that ended the drag, once, and nothing after it', () => {
    for (const ending of ['pointerup', 'pointercancel']) {
      const target = new EventTarget();
      const moves: number[] = [];
      const ends: Array<string | undefined> = [];
      followPointer(target, (ev) => moves.push(ev.clientX), (ev) => ends.push(ev?.type));
      target.dispatchEvent(pointer('pointermove', 1, 5));
      target.dispatchEvent(pointer(ending));
      target.dispatchEvent(pointer('pointermove', 1, 9));
      target.dispatchEvent(pointer('pointerup'));
      expect([ending, moves, ends]).toEqual([ending, [5], [ending]]);
    }
  });

  it('ends without an event when stopped early, and follows only its own pointer when given one', () => {
    const target = new EventTarget();
    const moves: number[] = [];
    const ends: Array<string | undefined> = [];
    const stop = followPointer(target, (ev) => moves.push(ev.clientX), (ev) => ends.push(ev?.type ?? 'stopped'), 7);
    target.dispatchEvent(pointer('pointermove', 2, 1));
    target.dispatchEvent(pointer('pointerup', 2));
    target.dispatchEvent(pointer('pointermove', 7, 3));
    stop();
    stop();
    target.dispatchEvent(pointer('pointerup', 7));
    expect([moves, ends]).toEqual([[3], ['stopped']]);
  });
});
