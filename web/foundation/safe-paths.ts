// Vault paths that come from outside the page's own code (a route, a service
// answer) are checked before they are read, written or opened.

/** A usable vault path: not empty, no ".." segment, no backslash. */
export function isSafeVaultPath(path: unknown): path is string {
  if (typeof path !== 'string' || path.trim() === '') return false;
  if (path.includes('\\')) return false;
  return !path.split('/').some((segment) => segment.trim() === '..');
}

/**
 * One path segment made from a stored id (a record's own id read out of a
 * vault file): a letter or digit first, then letters, digits, ".", "_" or "-",
 * never "..". Anything else could name another folder's file.
 */
export function isSafeSegment(segment: unknown): segment is string {
  return typeof segment === 'string' && /^[A-Za-z0-9][A-Za-z0-9._-]*$/.test(segment) && !segment.includes('..');
}
