// The known-tag memory: every tag the user has used in the active
// organisation, so tag inputs can suggest them. Kept per organisation in local
// storage as a sorted JSON array; loaded lazily and again whenever the active
// organisation has changed since.

import { computed, signal, type ReadonlySignal } from '@preact/signals';
import { activeOrgId } from './active-org';
import { readStoredArray, writeStoredJson } from './stored-json';

export const TAGS_KEY_PREFIX = 'lyrvan.pallix.tags.';
export const MAX_TAG_LENGTH = 80;

const tagList = signal<string[]>([]);
/** Known tags of the active organisation, in the locale's text order. */
export const knownTags: ReadonlySignal<string[]> = computed(() => tagList.value);

let loadedKey: string | null = null;
let known = new Set<string>();
// The published list with each tag's lower-case form, for suggesting.
let lowered: string[] = [];

function storageKey(): string {
  return TAGS_KEY_PREFIX + (activeOrgId.peek() || '_');
}

// The locale's text order, as localeCompare gives it, without its per-call set-up.
const collator = new Intl.Collator();

function publish(): string[] {
  const list = [...known].sort(collator.compare);
  lowered = list.map((t) => t.toLowerCase());
  tagList.value = list;
  return list;
}

function load(): string {
  const key = storageKey();
  if (key !== loadedKey) {
    loadedKey = key;
    known = new Set(readStoredArray(key).filter((t): t is string => typeof t === 'string' && t !== ''));
    publish();
  }
  return key;
}

/** Adds every new tag of the list (trimmed, non-empty, at most 80 characters). */
export function rememberTags(tags: readonly unknown[]): void {
  const key = load();
  let added = false;
  for (const raw of tags) {
    if (typeof raw !== 'string') continue;
    const tag = raw.trim();
    if (!tag || tag.length > MAX_TAG_LENGTH || known.has(tag)) continue;
    known.add(tag);
    added = true;
  }
  if (added) writeStoredJson(key, publish());
}

/**
 * Suggestions for a query: with a blank query the first known tags; otherwise
 * those beginning with it, then those containing it elsewhere (case ignored),
 * never one equal to it. Excluded tags are left out (exact match).
 */
export function suggestTags(query: string, exclude: readonly string[] = [], limit = 8): string[] {
  load();
  const list = tagList.peek();
  const skip = new Set(exclude);
  const max = Math.max(0, limit);
  const q = query.trim().toLowerCase();
  if (!q) {
    const out: string[] = [];
    for (let i = 0; i < list.length && out.length < max; i++) if (!skip.has(list[i])) out.push(list[i]);
    return out;
  }
  const starts: string[] = [];
  const contains: string[] = [];
  for (let i = 0; i < list.length && starts.length < max; i++) {
    const t = lowered[i];
    if (t === q || skip.has(list[i])) continue;
    const at = t.indexOf(q);
    if (at === 0) starts.push(list[i]);
    else if (at > 0 && contains.length < max) contains.push(list[i]);
  }
  return starts.concat(contains).slice(0, max);
}
