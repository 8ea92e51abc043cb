// What the plan views' bench pages time with: the frame after now, the work a
// frame waits for, and the floor they are measured against.
import { h } from 'preact';
import type { PlanItem } from '../../web/plan/plan-item';

/** The frame after now: the next animation frame, then the task after its paint. */
export const frame = () => new Promise<void>((r) => requestAnimationFrame(() => setTimeout(r, 0)));

/**
 * The work a frame waits for: pending renders (Preact renders from a
 * microtask), then style and layout, forced. Unlike `frame`, no wait for the
 * display's next beat is counted.
 */
export async function ready(): Promise<void> {
  for (let i = 0; i < 4; i++) await Promise.resolve();
  void document.body.offsetHeight;
}

/** The floor: one plain Preact row per item, holding its title. */
export function FloorRows({ items }: { items: PlanItem[] }) {
  return h('div', { style: 'overflow:auto;flex:1' }, items.map((it) => h('div', { key: it.id, class: 'row' }, it.title)));
}
