// The strip of surface tabs: every surface visited since the shell mounted
// (Home excepted), in the order of first visit.
import { signal } from '@preact/signals';

export const surfaceTabs = signal<readonly string[]>([]);

/** The tabs with a key appended, unless it is Home or already there. */
export function withTab(tabs: readonly string[], key: string): readonly string[] {
  if (!key || key === 'home' || tabs.includes(key)) return tabs;
  return [...tabs, key];
}

/**
 * Closing a tab: the remaining tabs and, when the closed tab was the active
 * one, the key to show next ("" for Home: no tab is left). `next` is null when
 * nothing else changes.
 */
export function closingTab(tabs: readonly string[], key: string, active: string): { tabs: readonly string[]; next: string | null } {
  const at = tabs.indexOf(key);
  if (at === -1) return { tabs, next: null };
  const rest = tabs.filter((_, i) => i !== at);
  if (key !== active) return { tabs: rest, next: null };
  if (rest.length === 0) return { tabs: rest, next: '' };
  return { tabs: rest, next: rest[Math.min(at, rest.length - 1)] };
}
