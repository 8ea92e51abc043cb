// The active organisation: which organisation every request names in its
// organisation header and vault queries name in their "org" parameter. Kept in
// local storage so a reload (and an organisation switch, which reloads) keeps it.

import { signal } from '@preact/signals';
import { lsGet, lsRemove, lsSet } from './local-storage';

export const ACTIVE_ORG_KEY = 'lyrvan.active.org';

/** The stored active organisation id, read at each call, or "". */
export function getActiveOrg(): string {
  return lsGet(ACTIVE_ORG_KEY) ?? '';
}

/** The active organisation id; empty when none is active. */
export const activeOrgId = signal<string>(getActiveOrg());

/** Stores a non-empty id (the empty id removes the key), then publishes it. */
export function setActiveOrg(id: string): void {
  if (id) lsSet(ACTIVE_ORG_KEY, id);
  else lsRemove(ACTIVE_ORG_KEY);
  activeOrgId.value = id;
}

/** "&org=" and the encoded active organisation id, or "" when none is stored. */
export function orgQuery(): string {
  const id = getActiveOrg();
  return id ? '&org=' + encodeURIComponent(id) : '';
}
