// The Memory surface's state: view and scope, the loaded items, the list the
// filters leave, the selection and the selected item's messages. A load runs
// on every change of view or scope, a detail load on every change of view or
// item; an answer that arrives after a further change is dropped.

import { computed, effect, signal } from '@preact/signals';
import { lsGet, lsSet } from '../foundation/local-storage';
import { newestOnly } from '../foundation/newest-only';
import {
  groupEntries,
  loadMemoryDetail,
  loadMemoryItems,
  prepareItems,
  projectNames,
  selectedEntry,
  filterEntries,
  orderEntries,
  type Entry,
  type MemoryMessage,
  type MemoryScope,
  type MemoryView,
} from './memory-items';

export const VIEWMODE_KEY = 'lyrvan.sessions.viewmode';
export type ViewMode = 'rich' | 'markdown';

export const view = signal<MemoryView>('sessions');
export const scope = signal<MemoryScope>('user');
/** The prepared items; null while loading. */
export const entries = signal<Entry[] | null>(null);
export const loadError = signal('');
export const notice = signal('');
export const chosenId = signal<string | null>(null);
export const projectFilter = signal('');
export const searchText = signal('');
export const jumpDate = signal('');
export const viewMode = signal<ViewMode>(readViewMode());

/** The detail of `key` (view and item id): its messages, null while they load. */
export const detail = signal<{ key: string; messages: MemoryMessage[] | null } | null>(null);

function readViewMode(): ViewMode {
  return lsGet(VIEWMODE_KEY) === 'markdown' ? 'markdown' : 'rich';
}

export function setViewMode(mode: ViewMode): void {
  viewMode.value = mode;
  lsSet(VIEWMODE_KEY, mode);
}

export const projects = computed(() => (scope.value === 'project' && entries.value ? projectNames(entries.value) : []));

/** The loaded items in the list's order, sorted once per load rather than per keystroke. */
const ordered = computed<Entry[] | null>(() => (entries.value ? orderEntries(entries.value, view.value) : null));

export const shown = computed<Entry[] | null>(() => {
  const all = ordered.value;
  if (!all) return null;
  return filterEntries(all, { project: projectFilter.value, search: searchText.value });
});

export const groups = computed(() => groupEntries(shown.value ?? [], view.value, new Date()));

export const selected = computed(() => selectedEntry(shown.value ?? [], chosenId.value));

const listing = newestOnly();
const detailing = newestOnly();

async function loadList(v: MemoryView, s: MemoryScope): Promise<void> {
  entries.value = null;
  loadError.value = '';
  notice.value = '';
  chosenId.value = null;
  projectFilter.value = '';
  searchText.value = '';
  jumpDate.value = '';
  try {
    const answer = await listing.run(() => loadMemoryItems(v, s));
    if (!answer.current) return;
    notice.value = answer.value.notice ?? '';
    entries.value = prepareItems(answer.value.items);
  } catch (err) {
    loadError.value = err instanceof Error ? err.message : String(err);
    entries.value = [];
  }
}

async function loadDetail(v: MemoryView, entry: Entry | null): Promise<void> {
  if (!entry) {
    detailing.invalidate();
    detail.value = null;
    return;
  }
  const key = `${v}\n${entry.item.id}`;
  detail.value = { key, messages: null };
  const answer = await detailing.run(() => loadMemoryDetail(v, entry.item));
  if (answer.current) detail.value = { key, messages: answer.value };
}

/** Starts the loads that follow view, scope and selection; the returned function stops them. */
export function mountMemory(): () => void {
  const stopList = effect(() => {
    void loadList(view.value, scope.value);
  });
  let lastKey = '';
  const stopDetail = effect(() => {
    const v = view.value;
    const entry = selected.value;
    const key = entry ? `${v}\n${entry.item.id}` : '';
    // A new list that keeps the same item selected keeps its detail.
    if (key === lastKey) return;
    lastKey = key;
    void loadDetail(v, entry);
  });
  return () => {
    stopList();
    stopDetail();
    listing.invalidate();
    detailing.invalidate();
  };
}
