// The context trail: the short, per-organisation list of vault items the user
// touched lately, what kind each is and how it came in (opened by the user,
// found by search, cited by the assistant). Most recent first, at most 14.

import { effect, signal } from '@preact/signals';
import { getActiveOrg } from './active-org';
import { openDocument, openRequest } from './open-requests';
import { isSafeVaultPath } from './safe-paths';
import { readStoredJson, writeStoredJson } from './stored-json';
import { registerModuleReset } from './module-reset';

export type ContextKind = 'Decision' | 'Session' | 'Risk' | 'Meeting' | 'Note' | 'File' | 'Source';
export type ContextOrigin = 'you' | 'search' | 'Lyrvan';

export interface ContextEntry {
  id: string;
  label: string;
  kind: ContextKind | (string & {});
  via: ContextOrigin | (string & {});
  path: string;
  seq: number;
}

export const TRAIL_KEY_PREFIX = 'lyrvan.pallix.ctx.';
export const TRAIL_LIMIT = 14;

export const contextTrail = signal<ContextEntry[]>([]);

let counter = 0;
let stopFollowing: (() => void) | null = null;

/** Storage key of the trail for the organisation active now. */
export function trailKey(): string {
  return TRAIL_KEY_PREFIX + (getActiveOrg() || '_default');
}

const FILE_EXTENSIONS = /\.(xls|xlsx|csv|pdf|png|jpg|jpeg|gif|svg|json|zip|doc|docx|ppt|pptx)$/;

function lastSegment(path: string): string {
  const parts = path.split('/').filter(Boolean);
  return parts.length ? parts[parts.length - 1] : path;
}

/** What kind of item a vault path is, from its folder and its name. */
export function classifyPath(path: string): ContextKind {
  const p = path.toLowerCase();
  const name = lastSegment(p);
  if (p.startsWith('decisions-learnings/') || name.startsWith('key-decisions')) return 'Decision';
  if (p.startsWith('session-summary/') || name.startsWith('ai-session-summary')) return 'Session';
  if (/^risks?-registry/.test(p) || name.startsWith('risk-registry')) return 'Risk';
  if (p.startsWith('meetings/')) return 'Meeting';
  if (name.endsWith('.md')) return 'Note';
  if (FILE_EXTENSIONS.test(name)) return 'File';
  return 'Source';
}

function store(trail: ContextEntry[]): void {
  writeStoredJson(trailKey(), trail);
}

/** Records an item at the front of the trail; it keeps the kind and origin it first came in with. */
export function pushContext(path: string, origin: ContextOrigin | (string & {}) = 'you', label?: string): void {
  if (!isSafeVaultPath(path)) return;
  const trail = contextTrail.peek();
  const existing = trail.find((e) => e.id === path);
  const entry: ContextEntry = {
    id: path,
    label: label || existing?.label || lastSegment(path),
    kind: existing?.kind ?? classifyPath(path),
    via: existing?.via ?? origin,
    path,
    seq: ++counter,
  };
  const next = [entry, ...trail.filter((e) => e.id !== path)].slice(0, TRAIL_LIMIT);
  contextTrail.value = next;
  store(next);
}

export function openContextEntry(entry: ContextEntry): void {
  if (entry?.path) openDocument(entry.path);
}

export function clearContext(): void {
  contextTrail.value = [];
  store([]);
}

const str = (v: unknown): string => (typeof v === 'string' ? v : '');

/** A stored element as a trail entry, or null when it is not one. */
function asEntry(v: unknown): ContextEntry | null {
  if (!v || typeof v !== 'object') return null;
  const o = v as Record<string, unknown>;
  const path = str(o.path) || str(o.id);
  if (!isSafeVaultPath(path)) return null;
  return {
    id: path,
    label: str(o.label) || lastSegment(path),
    kind: str(o.kind) || classifyPath(path),
    via: str(o.via) || 'you',
    path,
    seq: seqOf(o),
  };
}

function seqOf(o: unknown): number {
  const s = o && typeof o === 'object' ? (o as { seq?: unknown }).seq : undefined;
  return typeof s === 'number' && Number.isFinite(s) ? s : 0;
}

/** The stored trail: its first 14 valid entries, without repeats, and the numbering to continue from. */
export function restoreTrail(stored: unknown): { trail: ContextEntry[]; counter: number } {
  if (!Array.isArray(stored)) return { trail: [], counter: 0 };
  const seen = new Set<string>();
  const trail: ContextEntry[] = [];
  for (const raw of stored.slice(0, TRAIL_LIMIT)) {
    const entry = asEntry(raw);
    if (!entry || seen.has(entry.id)) continue;
    seen.add(entry.id);
    trail.push(entry);
  }
  const counter = stored.reduce<number>((max, e) => Math.max(max, seqOf(e)), 0);
  return { trail, counter };
}

/** Restores the trail once per page, then records every opened document. */
export function initContextTrail(): void {
  if (stopFollowing) return;
  const restored = restoreTrail(readStoredJson(trailKey()));
  contextTrail.value = restored.trail;
  counter = Math.max(counter, restored.counter);
  const before = openRequest.peek();
  stopFollowing = effect(() => {
    const req = openRequest.value;
    if (req && req !== before && req.path && !req.refused) pushContext(req.path, 'you');
  });
}

registerModuleReset(() => {
  stopFollowing?.();
  stopFollowing = null;
});
