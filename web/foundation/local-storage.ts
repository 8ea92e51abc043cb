// Guarded access to the page's local storage. Storage can be missing (no
// window, a worker, tests) or refuse access (privacy settings, a full quota);
// every caller wants "no value" and "not written" in those cases, not a throw.

function storage(): Storage | null {
  try {
    return typeof localStorage === 'undefined' ? null : localStorage;
  } catch {
    return null;
  }
}

/** The stored value, or null when absent or when storage is unavailable. */
export function lsGet(key: string): string | null {
  try {
    return storage()?.getItem(key) ?? null;
  } catch {
    return null;
  }
}

/** Stores a value; answers false when storage refused it. */
export function lsSet(key: string, value: string): boolean {
  try {
    const s = storage();
    if (!s) return false;
    s.setItem(key, value);
    return true;
  } catch {
    return false;
  }
}

export function lsRemove(key: string): void {
  try {
    storage()?.removeItem(key);
  } catch {
    // Unavailable storage holds nothing to remove.
  }
}
