// The plan of the active organisation in memory, and every read and write of
// it against the service. Views read `planItems` and change it only through
// the operations here.
//
// Metadata edits show at once and go out as one PUT of the item's whole
// metadata record, one at a time per scope and project. Per item the store
// remembers the last record the service accepted and the writes still out, so
// a refused write is undone only when no later write of the item (which
// carries the same change) is still pending, and then to what the service
// holds. Done toggles of tasks are chained per item the same way. A rename or
// a move waits for the item's writes, and edits made while it runs follow it
// under the answered id.

import { batch, signal } from '@preact/signals';
import { orgQuery } from '../foundation/active-org';
import { ApiError, apiGet, apiPatch, apiPost, apiUrl, authHeaders } from '../foundation/api';
import { endpoints } from '../foundation/endpoints';
import { newestOnly } from '../foundation/newest-only';
import { registerFlush } from '../foundation/orgs';
import { rememberTags } from '../foundation/tags';
import type { PlanItem, PlanItemMeta, PlanRisk } from './plan-item';

export type { PlanItem, PlanItemMeta, PlanItemType, PlanRisk } from './plan-item';

export interface PlanStatus {
  key: string;
  label: string;
  color: string;
}
export type PlanPriority = PlanStatus;

export const planStatuses: readonly PlanStatus[] = [
  { key: 'backlog', label: 'Backlog', color: 'var(--fg3)' },
  { key: 'todo', label: 'To Do', color: 'var(--info)' },
  { key: 'in-progress', label: 'In Progress', color: 'var(--accent)' },
  { key: 'blocked', label: 'Blocked', color: 'var(--danger)' },
  { key: 'review', label: 'Review', color: 'var(--warn)' },
  { key: 'done', label: 'Done', color: 'var(--ok)' },
];

export const planPriorities: readonly PlanPriority[] = [
  { key: 'urgent', label: 'Urgent', color: 'var(--danger)' },
  { key: 'high', label: 'High', color: 'var(--warn)' },
  { key: 'normal', label: 'Normal', color: 'var(--info)' },
  { key: 'low', label: 'Low', color: 'var(--fg3)' },
];

export const planTypeIcons: Readonly<Record<string, string>> = { task: 'check', risk: 'alert', feature: 'sparkles' };

const M = '/api/mobile';
export const planEndpoints = {
  ...endpoints,
  planTaskRename: `${M}/plan/task/rename`,
  planTaskMove: `${M}/plan/task/move`,
} as const;

/** The one locale order of the plan's names (projects, assignees, titles). */
export const planCollator = new Intl.Collator();

/** The plan; replaced as a whole on every change, items are never changed in place. */
export const planItems = signal<readonly PlanItem[]>([]);
/** True while the newest load runs. */
export const planLoading = signal(false);
/** True when the newest load failed (the plan on screen is then not the service's). */
export const planLoadFailed = signal(false);
/** Write-chain key to the tail of that chain of metadata writes (settles, never rejects). */
export const pendingMetaWrites = signal<ReadonlyMap<string, Promise<void>>>(new Map());

export interface MoveTarget {
  key: string;
  label: string;
  target: { scope: string; project?: string };
  active: boolean;
}

// ---------------------------------------------------------------------------
// Reading records

const isRecord = (v: unknown): v is Record<string, unknown> => typeof v === 'object' && v !== null && !Array.isArray(v);
const text = (v: unknown): string => (typeof v === 'string' ? v : '');
const strings = (v: unknown): string[] | undefined => (Array.isArray(v) ? v.filter((s): s is string => typeof s === 'string') : undefined);

const META_TEXT = ['status', 'prevStatus', 'priority', 'assignee', 'start', 'due', 'parent', 'description'] as const;
const META_NUMBER = ['duration', 'order', 'progress'] as const;

/**
 * A metadata record with every known field of its type: texts, finite
 * numbers, lists of texts and a boolean; a field of another type is dropped
 * (the views compute with these), unknown fields are kept as sent.
 */
function readMeta(raw: unknown): PlanItemMeta {
  if (!isRecord(raw)) return {};
  const meta: Record<string, unknown> = { ...raw };
  for (const k of META_TEXT) if (k in meta && typeof meta[k] !== 'string') delete meta[k];
  for (const k of META_NUMBER) if (k in meta && !(typeof meta[k] === 'number' && Number.isFinite(meta[k]))) delete meta[k];
  for (const k of ['deps', 'tags'] as const) {
    if (!(k in meta)) continue;
    const list = strings(meta[k]);
    if (list) meta[k] = list;
    else delete meta[k];
  }
  if ('milestone' in meta && typeof meta.milestone !== 'boolean') delete meta.milestone;
  return meta as PlanItemMeta;
}

/**
 * A plan record as the views use it, every field the service sent kept;
 * none for a record that is not an object or has no text id.
 */
export function normalizePlanItem(record: unknown): PlanItem | null {
  if (!isRecord(record) || typeof record.id !== 'string' || record.id === '') return null;
  const item = { ...record } as PlanItem;
  item.type = (typeof record.type === 'string' && record.type ? record.type : 'task') as PlanItem['type'];
  item.title = text(record.title);
  item.checked = record.checked === true;
  item.line = typeof record.line === 'number' && Number.isFinite(record.line) ? record.line : 0;
  item.source = text(record.source);
  item.section = text(record.section);
  item.scope = text(record.scope);
  if (typeof record.project === 'string' && record.project !== '') item.project = record.project;
  else delete item.project;
  if (isRecord(record.risk)) item.risk = record.risk as PlanRisk;
  else delete item.risk;
  item.meta = readMeta(record.meta);
  return item;
}

function readItems(records: unknown): PlanItem[] {
  if (!Array.isArray(records)) return [];
  const items: PlanItem[] = [];
  for (const record of records) {
    const item = normalizePlanItem(record);
    if (item) items.push(item);
    else console.warn('plan: skipped a record without an id:', record);
  }
  return items;
}

// ---------------------------------------------------------------------------
// The list and its index

// Positions of the ids of the list last published. A replacement under the
// same id keeps the positions, so a single edit costs one list copy.
let indexed: { list: readonly PlanItem[]; at: Map<string, number> } | null = null;

function positions(list: readonly PlanItem[]): Map<string, number> {
  if (indexed?.list !== list) {
    const at = new Map<string, number>();
    for (let i = 0; i < list.length; i++) if (!at.has(list[i].id)) at.set(list[i].id, i);
    indexed = { list, at };
  }
  return indexed.at;
}

function publish(list: readonly PlanItem[], at?: Map<string, number>): void {
  if (at) indexed = { list, at };
  planItems.value = list;
}

/** The current entry with that id. */
export function planItemById(id: string): PlanItem | undefined {
  const list = planItems.peek();
  const i = positions(list).get(id);
  return i === undefined ? undefined : list[i];
}

/** Replaces entries of the current list by id (same id, new record) in one copy. */
function replaceById(changes: ReadonlyMap<string, (item: PlanItem) => PlanItem>): void {
  if (changes.size === 0) return;
  const list = planItems.peek();
  const at = positions(list);
  let next: PlanItem[] | null = null;
  for (const [id, change] of changes) {
    const i = at.get(id);
    if (i === undefined) continue;
    next ??= list.slice();
    next[i] = change(next[i]);
  }
  if (next) publish(next, at);
}

function setItem(id: string, change: (item: PlanItem) => PlanItem): void {
  const list = planItems.peek();
  const at = positions(list);
  const i = at.get(id);
  if (i === undefined) return;
  const next = list.slice();
  next[i] = change(next[i]);
  publish(next, at);
}

/** Puts an item in place of the entry with `oldId`, else of one with its own id, else nowhere. */
function putInPlace(oldId: string, item: PlanItem): boolean {
  const list = planItems.peek();
  const at = positions(list);
  const i = at.get(oldId) ?? at.get(item.id);
  if (i === undefined) return false;
  const next = list.slice();
  next[i] = item;
  if (oldId === item.id) publish(next, at);
  else publish(next);
  return true;
}

function append(item: PlanItem): void {
  const list = planItems.peek();
  const at = positions(list);
  const i = at.get(item.id);
  if (i !== undefined) {
    // A load brought the item in while it was being created: one entry.
    const next = list.slice();
    next[i] = item;
    publish(next, at);
    return;
  }
  const next = [...list, item];
  at.set(item.id, list.length);
  publish(next, at);
}

/** The record with every field of the patch put over it; a field given as none is removed. */
function withPatch(meta: PlanItemMeta, patch: Partial<PlanItemMeta>): PlanItemMeta {
  const next: Record<string, unknown> = { ...meta, ...patch };
  for (const k in patch) if ((patch as Record<string, unknown>)[k] == null) delete next[k];
  return next as PlanItemMeta;
}

// ---------------------------------------------------------------------------
// Requests

/** "orgQuery" after the path: as it is when the path has a query, else with "?" for its "&". */
export function withOrgQuery(path: string): string {
  const q = orgQuery();
  if (!q) return path;
  return path.includes('?') ? path + q : path + '?' + q.slice(1);
}

export function metaWriteKey(scope: string, project?: string): string {
  return `${scope}\u0000${project ?? ''}`;
}

/**
 * A PUT of a JSON body. An answer outside 200-299 throws `ApiError`; an empty
 * answer (204, 205 or no body) is accepted as null; a body that is not JSON fails.
 */
export async function putJson<T = unknown>(path: string, body: unknown): Promise<T> {
  const headers = { ...(await authHeaders()), 'Content-Type': 'application/json', Accept: 'application/json' };
  // The page's fetch at call time: the sign-in watch wraps it.
  const res = await globalThis.fetch(apiUrl(path), { method: 'PUT', headers, credentials: 'include', body: JSON.stringify(body) });
  if (!res.ok) throw new ApiError(res.status, await res.text().catch(() => ''));
  if (res.status === 204 || res.status === 205) return null as T;
  const answer = await res.text();
  if (answer === '') return null as T;
  return JSON.parse(answer) as T;
}

const ignore = () => {};

/** A write waiting in a chain: its body is made when it is sent. */
interface QueuedWrite {
  body(): unknown;
  settle(ok: boolean, result: unknown): void;
}

/**
 * One scope and project's metadata writes: sent one at a time in the order
 * they were queued. `drained` is what `pendingMetaWrites` shows for the key; it
 * settles once the write at the tail has.
 */
interface Chain {
  queue: QueuedWrite[];
  head: number;
  drained: Promise<void>;
  end(): void;
}

const chains = new Map<string, Chain>();
let holdPublish = 0;

// An organisation switch reloads the page: the writes still queued go out first.
registerFlush(() => Promise.all([...chains.values()].map((chain) => chain.drained)));

function publishChains(): void {
  if (holdPublish) return;
  const map = new Map<string, Promise<void>>();
  for (const [key, chain] of chains) map.set(key, chain.drained);
  pendingMetaWrites.value = map;
}

async function pump(key: string, chain: Chain): Promise<void> {
  while (chain.head < chain.queue.length) {
    const write = chain.queue[chain.head];
    chain.queue[chain.head++] = null as unknown as QueuedWrite;
    let ok = true;
    let result: unknown;
    try {
      result = await putJson(planEndpoints.planMeta, write.body());
    } catch (err) {
      ok = false;
      result = err;
    }
    write.settle(ok, result);
  }
  chains.delete(key);
  chain.end();
  publishChains();
}

/** Puts a write at the tail of its key's chain; the first write of a chain is sent at once. */
function enqueue(key: string, write: QueuedWrite): void {
  const chain = chains.get(key);
  if (chain) {
    chain.queue.push(write);
    return;
  }
  let end!: () => void;
  const drained = new Promise<void>((ok) => (end = ok));
  const fresh: Chain = { queue: [write], head: 0, drained, end };
  chains.set(key, fresh);
  publishChains();
  // Sent from the next microtask: the edit that queued it finishes first.
  queueMicrotask(() => void pump(key, fresh));
}

/**
 * Sends one metadata write after the tail of its scope and project's chain has
 * settled, whatever its outcome; answers the outcome of this write.
 */
export function queueMetaWrite(scope: string, project: string | undefined, id: string, meta: PlanItemMeta): Promise<unknown> {
  return new Promise((resolve, reject) =>
    enqueue(metaWriteKey(scope, project), {
      body: () => ({ scope, project: project || undefined, id, meta }),
      settle: (ok, result) => (ok ? resolve(result) : reject(result)),
    }),
  );
}

// ---------------------------------------------------------------------------
// What is pending per item

interface Deferred {
  promise: Promise<void>;
  resolve(): void;
  reject(err: unknown): void;
}

function deferred(): Deferred {
  let resolve!: () => void;
  let reject!: (err: unknown) => void;
  const promise = new Promise<void>((ok, fail) => {
    resolve = ok;
    reject = fail;
  });
  // The caller may not listen; a rejection is theirs to see, not the page's.
  promise.catch(ignore);
  return { promise, resolve, reject };
}

/** One write of a field, on screen already, until the service answers. */
interface Write<T> {
  value: T;
  /** Made when a caller or an earlier refused write waits for this one. */
  outcome: Deferred | null;
}

function outcomeOf<T>(write: Write<T>): Deferred {
  return (write.outcome ??= deferred());
}

/**
 * One field of an item (its metadata, or its check mark) with the value the
 * service last accepted and the writes of it still out, oldest first.
 */
class Channel<T> {
  confirmed: T;
  readonly writes: Array<Write<T>> = [];
  private readonly restore: (value: T) => void;
  private readonly accepted: (value: T) => void;
  constructor(confirmed: T, restore: (value: T) => void, accepted: (value: T) => void = ignore) {
    this.confirmed = confirmed;
    this.restore = restore;
    this.accepted = accepted;
  }
  get pending(): boolean {
    return this.writes.length > 0;
  }
  /**
   * The outcome of one write. As the item's last write a refusal puts the
   * accepted value back; a refused write with a later one still out takes
   * that one's outcome, since the later write carries its change.
   */
  settle(write: Write<T>, ok: boolean, result: unknown): void {
    const i = this.writes.indexOf(write);
    if (i !== -1) this.writes.splice(i, 1);
    if (ok) {
      this.confirmed = write.value;
      this.accepted(write.value);
      write.outcome?.resolve();
      return;
    }
    const later = this.writes[0];
    if (later) {
      if (write.outcome) outcomeOf(later).promise.then(write.outcome.resolve, write.outcome.reject);
    } else {
      this.restore(this.confirmed);
      write.outcome?.reject(result);
    }
  }
}

interface ItemState {
  /** The item's id now (a rename or move answers a new one). */
  id: string;
  meta: Channel<PlanItemMeta> | null;
  /** For features the metadata write also sets the check mark. */
  featureChecked: Channel<boolean> | null;
  checked: Channel<boolean> | null;
  /** Settles when the last done toggle of a task has. */
  doneTail: Promise<void> | null;
  /** Settles when a running rename or move has; writes made meanwhile wait for it. */
  gate: Promise<void> | null;
  /** Requests of the item sent or queued and not yet settled (writes waiting for a gate not counted). */
  out: number;
  /** Called when `out` comes down to 0. */
  idle: Array<() => void> | null;
}

const states = new Map<string, ItemState>();

function stateOf(id: string): ItemState {
  let s = states.get(id);
  if (!s) {
    s = { id, meta: null, featureChecked: null, checked: null, doneTail: null, gate: null, out: 0, idle: null };
    states.set(id, s);
  }
  return s;
}

function forget(s: ItemState): void {
  if (s.meta?.pending || s.featureChecked?.pending || s.checked?.pending || s.gate || s.out > 0) return;
  if (states.get(s.id) === s) states.delete(s.id);
}

/** A request of the item has settled. */
function finished(s: ItemState): void {
  if (--s.out === 0 && s.idle) for (const wake of s.idle.splice(0)) wake();
  forget(s);
}

/** Resolves once every request of the item counted so far has settled. */
function whenIdle(s: ItemState): Promise<void> {
  return s.out === 0 ? Promise.resolve() : new Promise((ok) => (s.idle ??= []).push(ok));
}

// Restorations coming from one turn of answers are put back in one list copy.
let restoring: Map<string, (item: PlanItem) => PlanItem> | null = null;

function restoreLater(s: ItemState, change: (item: PlanItem) => PlanItem): void {
  if (!restoring) {
    restoring = new Map();
    queueMicrotask(() => {
      const changes = restoring!;
      restoring = null;
      replaceById(changes);
    });
  }
  const earlier = restoring.get(s.id);
  restoring.set(s.id, earlier ? (item) => change(earlier(item)) : change);
}

/** True while a write of the item's metadata or check mark is out or waiting. */
export function hasPendingWrites(id: string): boolean {
  const s = states.get(id);
  return !!s && !!(s.meta?.pending || s.featureChecked?.pending || s.checked?.pending);
}

function metaChannel(s: ItemState, before: PlanItemMeta): Channel<PlanItemMeta> {
  return (s.meta ??= new Channel(
    before,
    (meta) => restoreLater(s, (item) => ({ ...item, meta })),
    (meta) => noteAccepted(s.id, { meta }),
  ));
}

/** A metadata write of an item in its chain; a feature's done toggle also carries the check mark. */
class MetaWrite implements QueuedWrite, Write<PlanItemMeta> {
  outcome: Deferred | null;
  private id = '';
  private scope = '';
  private project: string | undefined;
  constructor(
    private readonly s: ItemState,
    readonly value: PlanItemMeta,
    outcome: Deferred | null,
    private readonly checked: Write<boolean> | null = null,
  ) {
    this.outcome = outcome;
  }
  /** Queues the write: at once, or after a running rename or move under the id, scope and project it answered. */
  send(scope: string, project: string | undefined): void {
    const { s } = this;
    if (s.gate) {
      void s.gate.then(() => {
        const now = planItemById(s.id);
        this.send(now?.scope ?? scope, now ? now.project : project);
      });
      return;
    }
    this.id = s.id;
    this.scope = scope;
    this.project = project;
    s.out++;
    enqueue(metaWriteKey(scope, project), this);
  }
  body(): unknown {
    return { scope: this.scope, project: this.project || undefined, id: this.id, meta: this.value };
  }
  settle(ok: boolean, result: unknown): void {
    const { s } = this;
    s.meta!.settle(this, ok, result);
    if (this.checked) s.featureChecked!.settle(this.checked, ok, result);
    finished(s);
  }
}

/** Tracks and sends one metadata write of an item whose screen already shows `next`. */
function writeMeta(s: ItemState, item: PlanItem, next: PlanItemMeta, outcome: Deferred | null, checked: Write<boolean> | null = null): void {
  const write = new MetaWrite(s, next, outcome, checked);
  metaChannel(s, item.meta).writes.push(write);
  write.send(item.scope, item.project);
}

// ---------------------------------------------------------------------------
// Writes accepted while a load is out

// A load's answer may have been read before a write the service accepted
// after the load was sent; that write wins over the loaded record. Each
// event takes a number from one clock, so "after" is a comparison; only
// writes accepted while a load is out are noted.
let clock = 0;
let loadsOut = 0;
const acceptedWhileLoading = new Map<string, { meta?: { at: number; value: PlanItemMeta }; checked?: { at: number; value: boolean } }>();

function noteAccepted(id: string, value: { meta?: PlanItemMeta; checked?: boolean }): void {
  if (loadsOut === 0) return;
  const noted = acceptedWhileLoading.get(id) ?? {};
  if (value.meta) noted.meta = { at: ++clock, value: value.meta };
  if (value.checked !== undefined) noted.checked = { at: ++clock, value: value.checked };
  acceptedWhileLoading.set(id, noted);
}

/** The loaded record with what the service accepted for it after the load was sent. */
function withAccepted(item: PlanItem, sentAt: number): PlanItem {
  const noted = acceptedWhileLoading.get(item.id);
  if (!noted) return item;
  let kept = item;
  if (noted.meta && noted.meta.at > sentAt) kept = { ...kept, meta: noted.meta.value };
  if (noted.checked && noted.checked.at > sentAt) kept = { ...kept, checked: noted.checked.value };
  return kept;
}

// ---------------------------------------------------------------------------
// Operations

const loads = newestOnly();

/** Loads the plan; never fails. Of loads that overlap only the newest answer counts. */
export async function loadPlan(): Promise<void> {
  const ticket = loads.begin();
  const sentAt = ++clock;
  loadsOut++;
  planLoading.value = true;
  planLoadFailed.value = false;
  try {
    const answer = await apiGet<unknown>(withOrgQuery(planEndpoints.plan));
    if (ticket.current()) applyLoaded(readItems(isRecord(answer) ? answer.items : undefined), sentAt);
  } catch (err) {
    if (!ticket.current()) return;
    if (err instanceof ApiError && (err.status === 404 || err.status === 501)) applyLoaded([], sentAt);
    else {
      planLoadFailed.value = true;
      console.warn('loadPlan failed:', err);
    }
  } finally {
    if (--loadsOut === 0) acceptedWhileLoading.clear();
    if (ticket.current()) planLoading.value = false;
  }
}

function applyLoaded(items: PlanItem[], sentAt: number): void {
  const tags: string[] = [];
  const shown = planItems.peek();
  const shownAt = positions(shown);
  const anyAccepted = acceptedWhileLoading.size > 0;
  for (let i = 0; i < items.length; i++) {
    let item = items[i];
    if (anyAccepted) item = items[i] = withAccepted(item, sentAt);
    if (item.meta.tags) tags.push(...item.meta.tags);
    const s = states.get(item.id);
    if (!s) continue;
    // The service's record is what a refused write now returns to; the
    // screen keeps the edits still on their way.
    const on = shownAt.get(item.id);
    const current = on === undefined ? undefined : shown[on];
    let kept = item;
    if (s.meta?.pending) {
      s.meta.confirmed = item.meta;
      if (current) kept = { ...kept, meta: current.meta };
    }
    const checked = s.featureChecked?.pending ? s.featureChecked : s.checked?.pending ? s.checked : null;
    if (checked) {
      checked.confirmed = item.checked;
      if (current) kept = { ...kept, checked: current.checked };
    }
    items[i] = kept;
  }
  if (tags.length) rememberTags(tags);
  // The index is built with the load, so the first edit costs what every edit does.
  publish(items);
  positions(items);
}

/**
 * Applies a patch to an item's metadata on screen and sends the whole record.
 * Resolves when the service accepted it (or a later write carrying it); fails
 * with the error after the screen was put back.
 */
export function updatePlanMeta(id: string, patch: Partial<PlanItemMeta>): Promise<void> {
  const list = planItems.peek();
  const at = positions(list);
  const i = at.get(id);
  if (i === undefined) return Promise.resolve();
  const item = list[i];
  if (patch.tags) rememberTags(patch.tags);
  const next = withPatch(item.meta, patch);
  const copy = list.slice();
  copy[i] = { ...item, meta: next };
  publish(copy, at);
  const caller = deferred();
  writeMeta(stateOf(id), item, next, caller);
  return caller.promise;
}

/** Many metadata patches at once: one list copy, then one write per item; nobody waits for them. */
function updateMany(patches: ReadonlyMap<string, Partial<PlanItemMeta>>): void {
  const list = planItems.peek();
  const at = positions(list);
  const next = list.slice();
  const writes: Array<[PlanItem, PlanItemMeta]> = [];
  for (const [id, patch] of patches) {
    const i = at.get(id);
    if (i === undefined) continue;
    const item = next[i];
    const meta = withPatch(item.meta, patch);
    next[i] = { ...item, meta };
    writes.push([item, meta]);
  }
  if (!writes.length) return;
  holdPublish++;
  try {
    for (const [item, meta] of writes) writeMeta(stateOf(item.id), item, meta, null);
  } finally {
    holdPublish--;
  }
  batch(() => {
    publish(next, at);
    publishChains();
  });
}

/** Writes `order` = position for every listed item whose order differs; failures roll back silently. */
export function reorderPlanItems(ids: readonly string[]): void {
  const list = planItems.peek();
  const at = positions(list);
  const patches = new Map<string, Partial<PlanItemMeta>>();
  for (let p = 0; p < ids.length; p++) {
    const i = at.get(ids[p]);
    if (i !== undefined && list[i].meta.order !== p && !patches.has(ids[p])) patches.set(ids[p], { order: p });
  }
  updateMany(patches);
}

/**
 * Marks an item done or not done. Features store it in their status; tasks
 * tick their checklist line, and a task whose stored status is "done" also
 * gets its status back, since the line alone could never undo it.
 */
export function setPlanItemDone(item: PlanItem, done: boolean): Promise<void> {
  const current = planItemById(item.id) ?? item;
  const s = stateOf(current.id);
  const restoreChecked = (checked: boolean) => restoreLater(s, (it) => ({ ...it, checked }));
  const acceptChecked = (checked: boolean) => noteAccepted(s.id, { checked });
  if (current.type === 'feature') {
    const meta = current.meta;
    const status = meta.status;
    const next = done
      ? withPatch(meta, { status: 'done', prevStatus: status && status !== 'done' ? status : meta.prevStatus })
      : withPatch(meta, { status: status === 'done' ? meta.prevStatus || 'todo' : status || 'todo', prevStatus: undefined });
    setItem(current.id, (it) => ({ ...it, checked: done, meta: next }));
    s.featureChecked ??= new Channel(current.checked, restoreChecked, acceptChecked);
    const metaOutcome = deferred();
    const checked: Write<boolean> = { value: done, outcome: deferred() };
    s.featureChecked.writes.push(checked);
    writeMeta(s, current, next, metaOutcome, checked);
    return Promise.all([metaOutcome.promise, checked.outcome!.promise]).then(ignore);
  }

  setItem(current.id, (it) => ({ ...it, checked: done }));
  const channel = (s.checked ??= new Channel(current.checked, restoreChecked, acceptChecked));
  const write: Write<boolean> = { value: done, outcome: deferred() };
  channel.writes.push(write);
  const before = s.doneTail;
  const request = (async () => {
    if (before) await before;
    // A rename or move that began meanwhile goes first; this follows under its answer.
    while (s.gate) await s.gate;
    const now = planItemById(s.id) ?? current;
    s.out++;
    try {
      return await apiPatch(planEndpoints.nextSteps, { source: now.source, line: now.line, checked: done });
    } finally {
      finished(s);
    }
  })();
  request.then(
    () => channel.settle(write, true, undefined),
    (err) => channel.settle(write, false, err),
  );
  const tail = request.then(ignore, ignore);
  s.doneTail = tail;
  void tail.then(() => {
    if (s.doneTail === tail) s.doneTail = null;
    forget(s);
  });
  const outcomes = [write.outcome!.promise];
  if (!done && current.meta.status === 'done') {
    outcomes.push(updatePlanMeta(current.id, { status: current.meta.prevStatus || 'todo', prevStatus: undefined }));
  }
  return Promise.all(outcomes).then(ignore);
}

async function createItem(path: string, scope: string, project: string | undefined, title: string): Promise<PlanItem> {
  const answer = await apiPost<unknown>(path, { scope, project: project || undefined, title });
  const item = normalizePlanItem(answer);
  if (!item) throw new Error('the service answered no plan item');
  append(item);
  return item;
}

export function addPlanTask(scope: string, project: string | undefined, title: string): Promise<PlanItem> {
  return createItem(planEndpoints.planTask, scope, project, title);
}

export function addPlanFeature(scope: string, project: string | undefined, title: string): Promise<PlanItem> {
  return createItem(planEndpoints.planFeature, scope, project, title);
}

/**
 * Runs a rename or a move of an item: after the item's writes have settled,
 * with its edits meanwhile held until the answer, which is merged over the
 * item as the list holds it then and may carry a new id.
 */
async function reidentify(item: PlanItem, send: (now: PlanItem) => Promise<unknown>): Promise<PlanItem> {
  const s = stateOf(item.id);
  const earlier = s.gate;
  let open!: () => void;
  const gate = new Promise<void>((ok) => (open = ok));
  s.gate = gate;
  try {
    if (earlier) await earlier;
    await whenIdle(s);
    const oldId = s.id;
    const now = planItemById(oldId) ?? item;
    s.out++;
    let answer: unknown;
    try {
      answer = await send(now);
    } finally {
      finished(s);
    }
    const answered = normalizePlanItem(answer);
    if (!answered) throw new Error('the service answered no plan item');
    const base = planItemById(oldId) ?? now;
    const merged: PlanItem = {
      ...answered,
      // Edits still on their way stay as shown; they follow under the new id.
      meta: s.meta?.pending ? base.meta : { ...base.meta, ...answered.meta },
      checked: s.checked?.pending || s.featureChecked?.pending ? base.checked : answered.checked,
    };
    if (merged.id !== oldId) {
      if (states.get(oldId) === s) states.delete(oldId);
      s.id = merged.id;
      states.set(merged.id, s);
    }
    putInPlace(oldId, merged);
    return merged;
  } finally {
    if (s.gate === gate) s.gate = null;
    open();
    forget(s);
  }
}

/** Renames a task (through the service) or a feature (in this page only, until the next load). */
export function renamePlanItem(item: PlanItem, title: string): Promise<PlanItem> {
  const current = planItemById(item.id) ?? item;
  const trimmed = title.trim();
  if (!trimmed || trimmed === current.title) return Promise.resolve(current);
  if (current.type === 'feature') {
    setItem(current.id, (it) => ({ ...it, title: trimmed }));
    return Promise.resolve(planItemById(current.id) ?? { ...current, title: trimmed });
  }
  return reidentify(current, (now) =>
    apiPost(planEndpoints.planTaskRename, {
      scope: now.scope,
      project: now.project,
      source: now.source,
      line: now.line,
      title: trimmed,
      id: now.id,
    }),
  );
}

/** Moves a task to another scope or project; other kinds fail before any request. */
export function movePlanTask(item: PlanItem, target: { scope: string; project?: string }): Promise<PlanItem> {
  if (item.type !== 'task') return Promise.reject(new Error('only tasks can be moved'));
  return reidentify(planItemById(item.id) ?? item, (now) =>
    apiPost(planEndpoints.planTaskMove, {
      source: now.source,
      line: now.line,
      id: now.id,
      from_scope: now.scope,
      from_project: now.project,
      to_scope: target.scope,
      to_project: target.project || undefined,
    }),
  );
}

// ---------------------------------------------------------------------------
// Accessors

export function statusOf(item: PlanItem): string {
  return item.meta.status || (item.checked ? 'done' : 'backlog');
}

export function priorityOf(item: PlanItem): string {
  return item.meta.priority || 'normal';
}

/** Where a task can be moved: personal, the master context, then each project the plan names. */
export function planMoveTargets(item: PlanItem): MoveTarget[] {
  const place = item.project ? 'p:' + item.project : item.scope === 'user' ? 'you' : 'master';
  const names = new Set<string>();
  for (const it of planItems.value) if (it.project) names.add(it.project);
  const targets: Array<Omit<MoveTarget, 'active'>> = [
    { key: 'you', label: 'Just you (personal)', target: { scope: 'user' } },
    { key: 'master', label: 'Master context', target: { scope: 'master' } },
    ...[...names].sort(planCollator.compare).map((name) => ({ key: 'p:' + name, label: name, target: { scope: 'project', project: name } })),
  ];
  return targets.map((t) => ({ ...t, active: t.key === place }));
}

export function itemScopeLabel(item: PlanItem): string {
  if (item.project) return item.project;
  return item.scope === 'user' ? 'Just you' : 'Master context';
}

const LIST_MARKER = /^\s*(?:[-*+]|\d+[.)])\s*/;
const CHECK_BOX = /^\[[ xX]\]\s*/;

/** Task titles of a markdown checklist: markers and boxes removed, headings, blanks and long lines dropped. */
export function parseChecklist(markdown: string, limit = 12): string[] {
  const out: string[] = [];
  for (const raw of String(markdown ?? '').split(/\r?\n/)) {
    const line = raw.replace(LIST_MARKER, '').replace(CHECK_BOX, '').trim();
    if (!line || line.startsWith('#') || line.length > 200) continue;
    out.push(line);
    if (out.length >= limit) break;
  }
  return out;
}
