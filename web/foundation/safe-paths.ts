// Vault paths that come from outside the page's own code (a route, a service
// answer, a citation, a document window's address) are checked before they are
// read, written or opened. The API client checks every vault request itself,
// so a caller that forgets still sends nothing.

import { endpoints } from './endpoints';

/** Longest vault path, in characters, that the page sends. */
export const MAX_VAULT_PATH_LENGTH = 1024;

// U+0000 to U+001F and U+007F: a NUL cuts the path short on the native side,
// line ends split headers and logs.
const CONTROL = /[\u0000-\u001f\u007f]/;

/**
 * A usable vault path: not blank, at most 1,024 characters, no control
 * character, no backslash and no ".." segment. Percent escapes are literal
 * characters of a name ("%2e%2e" is a file called that), not decoded.
 */
export function isSafeVaultPath(path: unknown): path is string {
  if (typeof path !== 'string' || path.trim() === '') return false;
  if (path.length > MAX_VAULT_PATH_LENGTH && [...path].length > MAX_VAULT_PATH_LENGTH) return false;
  if (CONTROL.test(path) || path.includes('\\')) return false;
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

/** A vault read or write refused before it was sent. */
export class UnsafeVaultPathError extends Error {
  constructor() {
    super('This is not a usable vault path.');
    this.name = 'UnsafeVaultPathError';
  }
}

// The vault requests and the query field that names their path; an empty
// folder prefix is the vault's root.
const VAULT_QUERIES: ReadonlyMap<string, { key: string; emptyOk: boolean }> = new Map([
  [endpoints.vaultFile, { key: 'path', emptyOk: false }],
  [endpoints.vaultTree, { key: 'prefix', emptyOk: true }],
]);

/**
 * Throws `UnsafeVaultPathError` when a service request (a path with its query,
 * as the API client sends it) reads or writes a vault path that is not usable.
 */
export function checkVaultRequest(requestPath: string): void {
  const q = requestPath.indexOf('?');
  const route = (q < 0 ? requestPath : requestPath.slice(0, q)).replace(/\/+$/, '').toLowerCase();
  const rule = VAULT_QUERIES.get(route);
  if (!rule || q < 0) return;
  for (const value of new URLSearchParams(requestPath.slice(q + 1)).getAll(rule.key)) {
    if (value === '' && rule.emptyOk) continue;
    if (!isSafeVaultPath(value)) throw new UnsafeVaultPathError();
  }
}
