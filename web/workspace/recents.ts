// Recently used surfaces and documents of the active organisation, newest
// first, for "Jump back in". Kept per organisation in local storage.
import { effect, signal, untracked } from '@preact/signals';
import { getActiveOrg } from '../foundation/orgs';
import { openDocument, openRequest } from '../foundation/open-requests';
import { navigate } from '../foundation/routing';
import { readStoredJson, writeStoredJson } from '../foundation/stored-json';
import { registerModuleReset } from '../foundation/module-reset';

export interface RecentItem {
  kind: 'surface' | 'doc';
  /** Navigation key (surface) or vault path (document). */
  id: string;
  label: string;
  /** Route (surface) or vault path (document). */
  target: string;
  /** Milliseconds since the Unix epoch. */
  at: number;
}

export const RECENTS_LIMIT = 10;
export const RECENTS_KEY_PREFIX = 'lyrvan.pallix.recents.';

export const recentItems = signal<RecentItem[]>([]);

/** The storage key of the organisation active now, "_default" when none is. */
export function recentsKey(): string {
  return RECENTS_KEY_PREFIX + (getActiveOrg() || '_default');
}

function asRecentItem(v: unknown): RecentItem | null {
  if (!v || typeof v !== 'object' || Array.isArray(v)) return null;
  const o = v as Record<string, unknown>;
  if (o.kind !== 'surface' && o.kind !== 'doc') return null;
  if (typeof o.id !== 'string' || o.id === '') return null;
  if (typeof o.label !== 'string' || typeof o.target !== 'string' || o.target === '') return null;
  if (typeof o.at !== 'number' || !Number.isFinite(o.at)) return null;
  return { kind: o.kind, id: o.id, label: o.label, target: o.target, at: o.at };
}

/**
 * The stored list as recent items: of its first ten elements, those that are
 * well-formed items, each entry once. Anything else gives an empty list.
 */
export function restoreRecents(stored: unknown): RecentItem[] {
  if (!Array.isArray(stored)) return [];
  const seen = new Set<string>();
  const items: RecentItem[] = [];
  for (const raw of stored.slice(0, RECENTS_LIMIT)) {
    const item = asRecentItem(raw);
    if (!item) continue;
    const id = `${item.kind}\u0000${item.id}`;
    if (seen.has(id)) continue;
    seen.add(id);
    items.push(item);
  }
  return items;
}

function record(item: RecentItem): void {
  const rest = recentItems.peek().filter((r) => r.kind !== item.kind || r.id !== item.id);
  const next = [item, ...rest].slice(0, RECENTS_LIMIT);
  recentItems.value = next;
  writeStoredJson(recentsKey(), next);
}

/** Records a surface visit; Home and an empty key are not recorded. */
export function recordRecentSurface(key: string, label: string, route: string): void {
  if (!key || key === 'home') return;
  record({ kind: 'surface', id: key, label, target: route, at: Date.now() });
}

function lastSegment(path: string): string {
  const parts = path.split('/').filter(Boolean);
  return parts.length ? parts[parts.length - 1] : path;
}

/** Records an opened document. */
export function recordRecentDocument(path: string): void {
  if (!path) return;
  record({ kind: 'doc', id: path, label: lastSegment(path), target: path, at: Date.now() });
}

export function openRecentItem(item: RecentItem): void {
  if (item.kind === 'surface') navigate(item.target);
  else openDocument(item.target);
}

let stopFollowing: (() => void) | null = null;

/** Restores the stored list and starts recording opened documents; once per page. */
export function initRecents(): void {
  if (stopFollowing) return;
  const stored = readStoredJson(recentsKey());
  if (Array.isArray(stored)) recentItems.value = restoreRecents(stored);
  const before = openRequest.peek();
  stopFollowing = effect(() => {
    const req = openRequest.value;
    if (req && req !== before && req.path && !req.refused) untracked(() => recordRecentDocument(req.path));
  });
}

registerModuleReset(() => {
  stopFollowing?.();
  stopFollowing = null;
});
