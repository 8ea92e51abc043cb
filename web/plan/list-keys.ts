// The List view's keys: j and k (or the arrows) move a focus mark through the
// items in their flat order, Space marks the focused item done or not done,
// Enter opens it. A pure step from the order, the mark and the key.

export type ListKeyAction = { kind: 'toggle'; id: string } | { kind: 'open'; id: string };

export interface ListKeyStep {
  /** The focus mark after the key. */
  focused: string | null;
  /** The key did something: its default action is stopped. */
  handled: boolean;
  action?: ListKeyAction;
}

const DOWN = new Set(['j', 'ArrowDown']);
const UP = new Set(['k', 'ArrowUp']);

/**
 * One key press. With no mark, or a mark on an item no longer listed, j and k
 * both go to the first item; moves stop at either end. Space and Enter act
 * only with a listed item marked. Keys with Ctrl, Alt or the command key
 * belong to others.
 */
export function listKey(
  order: readonly string[],
  focused: string | null,
  key: string,
  modifiers: { ctrlKey?: boolean; metaKey?: boolean; altKey?: boolean } = {},
): ListKeyStep {
  const none: ListKeyStep = { focused, handled: false };
  if (!order.length || modifiers.ctrlKey || modifiers.metaKey || modifiers.altKey) return none;
  const at = focused === null ? -1 : order.indexOf(focused);
  if (DOWN.has(key) || UP.has(key)) {
    const next = at === -1 ? 0 : Math.min(order.length - 1, Math.max(0, at + (DOWN.has(key) ? 1 : -1)));
    return { focused: order[next], handled: true };
  }
  if (at === -1) return none;
  if (key === ' ' || key === 'Spacebar') return { focused, handled: true, action: { kind: 'toggle', id: order[at] } };
  if (key === 'Enter') return { focused, handled: true, action: { kind: 'open', id: order[at] } };
  return none;
}

/** Inputs, text areas and editable content keep their own keys. */
export function isTypingTarget(target: EventTarget | null): boolean {
  const el = target as HTMLElement | null;
  if (!el || typeof el.tagName !== 'string') return false;
  const tag = el.tagName.toLowerCase();
  return tag === 'input' || tag === 'textarea' || tag === 'select' || el.isContentEditable === true;
}
