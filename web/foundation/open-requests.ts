// How any surface asks for a vault file to be shown: `openDocument` replaces
// the one page-wide `openRequest`, which the viewer canvas, the context trail
// and the recent items follow. The nonce makes a repeated request for the same
// path a new value. A path that is not a usable vault path is refused here,
// for every surface at once: the request still reaches the viewer, which
// shows that it could not open it, but is marked so that nothing records it,
// and the viewer's loader sends no request for it.

import { signal } from '@preact/signals';
import { isSafeVaultPath } from './safe-paths';

export interface OpenRequest {
  path: string;
  page?: number;
  section?: string;
  search?: string;
  nonce: number;
  /** Set when the path is not a usable vault path. */
  refused?: true;
}

/** The latest open request of the page; null until the first. */
export const openRequest = signal<OpenRequest | null>(null);

let nonce = 0;

export interface OpenTarget {
  page?: number;
  section?: string;
  search?: string;
}

/**
 * Asks the viewer to show a vault file, optionally at a page, a heading or the
 * first hit of a text. The place may come positionally or as one record.
 */
export function openDocument(path: string, page?: number | OpenTarget, section?: string, search?: string): void {
  if (typeof page === 'object' && page !== null) ({ page, section, search } = page);
  const req: OpenRequest = { path, nonce: ++nonce };
  if (!isSafeVaultPath(path)) req.refused = true;
  if (page !== undefined) req.page = page;
  if (section !== undefined) req.section = section;
  if (search !== undefined) req.search = search;
  openRequest.value = req;
}
