// Vault paths that come from outside the page's own code (a route, a service
// answer) are checked before they are read, written or opened.

/** A usable vault path: not empty, no ".." segment, no backslash. */
export function isSafeVaultPath(path: unknown): path is string {
  if (typeof path !== 'string' || path.trim() === '') return false;
  if (path.includes('\\')) return false;
  return !path.split('/').some((segment) => segment.trim() === '..');
}
