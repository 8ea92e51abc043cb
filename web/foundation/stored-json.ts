// JSON values kept in local storage. Anything read back is outside input: a
// value another version wrote, a hand edit or a half-written entry. Readers
// get null for anything missing or unparsable and validate the rest themselves;
// writes that storage refuses are dropped (the page keeps its copy in memory).

import { lsGet, lsSet } from './local-storage';

/** The parsed stored value, or null when absent, unreadable or not JSON. */
export function readStoredJson(key: string): unknown {
  const text = lsGet(key);
  if (text === null) return null;
  try {
    return JSON.parse(text) as unknown;
  } catch {
    return null;
  }
}

/** The stored value when it is a JSON array, else an empty list. */
export function readStoredArray(key: string): unknown[] {
  const value = readStoredJson(key);
  return Array.isArray(value) ? value : [];
}

/** Stores a value as JSON; a refused write is ignored. */
export function writeStoredJson(key: string, value: unknown): void {
  lsSet(key, JSON.stringify(value));
}
