// The cited sources of an answer: what of a citation list Ask takes (entries
// with a text path; a page only when it is a positive number), one entry per
// passage, and how a source is named and its passage previewed.

import type { Citation } from '../foundation/chat-stream';

export type { Citation };

/** A citation as Ask keeps it: always a path. */
export type AskCitation = Citation & { path: string };

const isObject = (v: unknown): v is Record<string, unknown> => !!v && typeof v === 'object' && !Array.isArray(v);

/** One entry of the service's list as Ask takes it, or null when it has no text path. */
export function takeCitation(raw: unknown): AskCitation | null {
  if (!isObject(raw)) return null;
  const path = raw.path;
  if (typeof path !== 'string' || path === '') return null;
  const c: AskCitation = { path };
  const page = raw.page;
  if (typeof page === 'number' && Number.isFinite(page) && page > 0) c.page = page;
  for (const k of ['excerpt', 'title', 'url', 'ref', 'origin', 'meta'] as const) {
    if (typeof raw[k] === 'string') c[k] = raw[k] as string;
  }
  for (const k of ['char_start', 'char_end'] as const) {
    if (typeof raw[k] === 'number' && Number.isFinite(raw[k])) c[k] = raw[k] as number;
  }
  return c;
}

const keyPart = (v: unknown) => (v === undefined || v === null ? '' : String(v));

/** Same passage, same key: path, character range and page. */
export function citationKey(c: Citation): string {
  return [c.path, c.char_start, c.char_end, c.page].map(keyPart).join(':');
}

/** Entries with a path, the first of each passage, in order. */
export function dedupeCitations(list: readonly unknown[]): AskCitation[] {
  const seen = new Set<string>();
  const out: AskCitation[] = [];
  for (const raw of list) {
    const c = takeCitation(raw);
    if (!c) continue;
    const key = citationKey(c);
    if (seen.has(key)) continue;
    seen.add(key);
    out.push(c);
  }
  return out;
}

/** The last segment of the path (the whole path when it is empty) without a final extension. */
export function sourceTitle(path: string): string {
  const segment = path.slice(path.lastIndexOf('/') + 1) || path;
  return segment.replace(/\.[A-Za-z0-9]+$/, '') || segment;
}

/** The folder of the path: everything before its last "/" (empty at the start or without one). */
export function sourceDir(path: string): string {
  const at = path.lastIndexOf('/');
  return at > 0 ? path.slice(0, at) : '';
}

export const EXCERPT_LIMIT = 220;

/** White space made single, ends trimmed, cut to 219 characters and "…" when longer than 220. */
export function clipExcerpt(text: string | undefined): string {
  const t = (text ?? '').replace(/\s+/g, ' ').trim();
  return t.length > EXCERPT_LIMIT ? t.slice(0, EXCERPT_LIMIT - 1) + '…' : t;
}
