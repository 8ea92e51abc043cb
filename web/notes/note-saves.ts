// Whole-file writes of vault documents (notes, lists), kept apart from the
// pages that make them: a page may close, another may open the same file, the
// organisation may switch, the window may close, and none of that may lose an
// edit. Per document at most one write is in flight, so an older text never
// lands after a newer one; the newest text waits for it and goes next. A text
// whose write failed stays unsent until the next edit or flush sends it again.
//
//   const doc = openSaves('notes/plan.md', { org, mutationIds: true });
//   doc.watch((e) => ...);          // start, saved, failed, path
//   doc.stage(text, 900);           // due 900 ms after the last change
//   doc.flush();                    // due now (a page closing)
//
// A new document has no path until its first write, a POST through `create`,
// answers one; every write after it is a PUT to that path.

import { apiPost, apiPut, DEFAULT_PUT_CONTENT_TYPE, newMutationId, type ApiOptions } from '../foundation/api';
import { getActiveOrg } from '../foundation/active-org';
import { endpoints } from '../foundation/endpoints';
import { registerModuleReset } from '../foundation/module-reset';
import { registerFlush } from '../foundation/page-flush';
import { isSafeVaultPath } from '../foundation/safe-paths';

export type SaveStatus = 'idle' | 'saving' | 'saved' | 'error';

export type SaveEvent =
  | { kind: 'start' }
  | { kind: 'saved'; path: string; text: string }
  | { kind: 'failed'; error: unknown }
  /** A new document's first write answered its path; a text staged now goes in the next write at once. */
  | { kind: 'path'; path: string };

export interface CreateSpec {
  /** Where the first write POSTs. */
  url: string;
  /** The POST body for the text; called when the write starts. */
  body: (text: string) => Record<string, unknown>;
}

export interface SaveOptions {
  /** The organisation every write names, fixed when the document was opened. */
  org: string;
  /** A new mutation id with every write. */
  mutationIds: boolean;
  contentType?: string;
  /** For a document without a path yet: how its first write creates it. */
  create?: CreateSpec;
  /** After every successful write, also once the page is gone. */
  onSaved?: (path: string, text: string) => void;
}

export interface SaveHandle {
  /** The vault path; empty until a new document's first write answered. */
  readonly path: string;
  /** The newest text, due `delayMs` from now (a pending one is replaced). */
  stage(text: string, delayMs: number): void;
  /** Makes the unsent text due now; it goes as soon as no write is in flight. */
  flush(): void;
  watch(listener: (event: SaveEvent) => void): () => void;
  /** Resolves once nothing is in flight or due. */
  settled(): Promise<void>;
  /** The text not yet written, and whether its last write failed; null when everything was written. */
  unsent(): { text: string; failed: boolean } | null;
  /** True while a write is in flight or a text waits. */
  readonly busy: boolean;
}

/** A failure of a write whose answer named no usable path. */
export class UnusablePathError extends Error {
  constructor() {
    super('the answer named no usable path');
  }
}

// Engines refuse keep-alive bodies above about 64 KiB; larger texts rely on the flush.
const KEEPALIVE_LIMIT = 60_000;

class Doc implements SaveHandle {
  path: string;
  private readonly options: SaveOptions;
  private text: string | null = null; // unsent
  private failed = false;
  private due = false;
  private timer: ReturnType<typeof setTimeout> | null = null;
  private flight: Promise<void> | null = null;
  private discarded = false;
  private readonly listeners = new Set<(event: SaveEvent) => void>();
  private waiters: Array<() => void> = [];

  constructor(path: string, options: SaveOptions) {
    this.path = path;
    this.options = options;
  }

  get busy(): boolean {
    return this.flight !== null || this.timer !== null || this.due;
  }

  stage(text: string, delayMs: number): void {
    this.discarded = false;
    this.text = text;
    this.failed = false;
    this.due = false;
    this.clearTimer();
    if (delayMs <= 0) {
      this.flush();
      return;
    }
    this.timer = setTimeout(() => {
      this.timer = null;
      this.flush();
    }, delayMs);
  }

  flush(): void {
    this.clearTimer();
    if (this.text === null) return;
    this.due = true;
    this.pump();
  }

  watch(listener: (event: SaveEvent) => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  settled(): Promise<void> {
    if (!this.busy) return Promise.resolve();
    return new Promise((resolve) => this.waiters.push(resolve));
  }

  unsent(): { text: string; failed: boolean } | null {
    return this.text === null ? null : { text: this.text, failed: this.failed };
  }

  /** Drops the unsent text; resolves once the write in flight, if any, ended. */
  discard(): Promise<void> {
    this.discarded = true;
    this.clearTimer();
    this.text = null;
    this.due = false;
    const flight = this.flight;
    this.check();
    return flight ?? Promise.resolve();
  }

  /** A last keep-alive write of the unsent text as the page goes away. */
  sendBeforeUnload(): void {
    if (this.text === null || this.discarded) return;
    if (!this.path && (this.flight || !this.options.create)) return; // its path is still being made
    if (new TextEncoder().encode(this.text).length > KEEPALIVE_LIMIT) return;
    const text = this.text;
    this.clearTimer();
    void this.write(text, { org: this.options.org, keepalive: true }).catch(() => {});
  }

  /** Stops the pending save timer without sending (tests). */
  stop(): void {
    this.clearTimer();
  }

  private clearTimer(): void {
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = null;
  }

  private emit(event: SaveEvent): void {
    for (const listener of [...this.listeners]) {
      try {
        listener(event);
      } catch {
        // a listener's fault is its own
      }
    }
  }

  private check(): void {
    if (this.busy) return;
    const waiters = this.waiters;
    this.waiters = [];
    for (const resolve of waiters) resolve();
  }

  private write(text: string, api: ApiOptions): Promise<string> {
    const mutationId = this.options.mutationIds ? newMutationId() : undefined;
    if (this.path) {
      const url = `${endpoints.vaultFile}?path=${encodeURIComponent(this.path)}`;
      const type = this.options.contentType ?? DEFAULT_PUT_CONTENT_TYPE;
      return apiPut(url, text, type, mutationId, api).then(() => this.path);
    }
    const create = this.options.create!;
    return apiPost<{ path?: unknown } | null>(create.url, create.body(text), mutationId, api).then((answer) => {
      const path = answer?.path;
      if (!isSafeVaultPath(path)) throw new UnusablePathError();
      return path;
    });
  }

  private pump(): void {
    if (this.flight || !this.due || this.text === null) {
      this.check();
      return;
    }
    if (!this.path && !this.options.create) {
      this.due = false;
      this.check();
      return;
    }
    const text = this.text;
    const creating = !this.path;
    this.text = null;
    this.failed = false;
    this.due = false;
    this.emit({ kind: 'start' });
    this.flight = this.write(text, { org: this.options.org }).then(
      (path) => {
        if (creating) {
          this.path = path;
          named(this);
          this.emit({ kind: 'path', path });
          // Whatever was typed while the document was being made goes at once.
          if (this.text !== null) {
            this.clearTimer();
            this.due = true;
          }
        }
        this.options.onSaved?.(path, text);
        this.emit({ kind: 'saved', path, text });
      },
      (error: unknown) => {
        // The failed text stays unless something newer replaced it meanwhile.
        if (this.text === null && !this.discarded) {
          this.text = text;
          this.failed = true;
        }
        this.emit({ kind: 'failed', error });
      },
    ).finally(() => {
      this.flight = null;
      this.pump();
    });
  }
}

const docs = new Map<string, Doc>();
const unnamed = new Set<Doc>();

const keyOf = (org: string, path: string) => `${org}\n${path}`;

function named(doc: Doc): void {
  unnamed.delete(doc);
  // A document made while another handle of that path is open cannot happen
  // (the service makes each path unique); the newer handle wins the key.
  docs.set(keyOf(docOrg.get(doc)!, doc.path), doc);
}

const docOrg = new WeakMap<Doc, string>();

/**
 * The writes of one document: the same handle for every page that opens the
 * path in the same organisation, so a reopened note waits for its writes.
 * An empty path makes a new document (its options need `create`).
 */
export function openSaves(path: string, options: SaveOptions): SaveHandle {
  listenForUnload();
  if (path) {
    const known = docs.get(keyOf(options.org, path));
    if (known) return known;
  }
  const doc = new Doc(path, options);
  docOrg.set(doc, options.org);
  if (path) docs.set(keyOf(options.org, path), doc);
  else unnamed.add(doc);
  return doc;
}

/** The handle of a path when one was opened, without making one. */
export function peekSaves(path: string, org: string = getActiveOrg()): SaveHandle | undefined {
  return docs.get(keyOf(org, path));
}

/** Sends the path's unsent text now. */
export function flush(path: string, org: string = getActiveOrg()): void {
  docs.get(keyOf(org, path))?.flush();
}

/** Resolves once nothing of the path is in flight or due. */
export function settled(path: string, org: string = getActiveOrg()): Promise<void> {
  return docs.get(keyOf(org, path))?.settled() ?? Promise.resolve();
}

/** Drops the path's unsent text (its file is being deleted); resolves once its write in flight ended. */
export function discard(path: string, org: string = getActiveOrg()): Promise<void> {
  return docs.get(keyOf(org, path))?.discard() ?? Promise.resolve();
}

/**
 * Sends every unsent text now, each as a normal write (so no size limit
 * applies), and resolves once all of them settled: true when every text was
 * written, false when one is still unsaved (its write failed).
 */
export function flushAll(): Promise<boolean> {
  const all = [...docs.values(), ...unnamed];
  for (const doc of all) doc.flush();
  return Promise.all(all.map((doc) => doc.settled())).then(() => all.every((doc) => doc.unsent() === null));
}

let stopListening: (() => void) | null = null;

function listenForUnload(): void {
  if (stopListening || typeof window === 'undefined') return;
  const onHide = () => {
    for (const doc of [...docs.values(), ...unnamed]) doc.sendBeforeUnload();
  };
  window.addEventListener('pagehide', onHide);
  const unregister = registerFlush(flushAll);
  stopListening = () => {
    window.removeEventListener('pagehide', onHide);
    unregister();
  };
}

/** Forgets every document (tests). */
export function resetSaves(): void {
  for (const doc of [...docs.values(), ...unnamed]) doc.stop();
  docs.clear();
  unnamed.clear();
}

registerModuleReset(() => {
  resetSaves();
  stopListening?.();
  stopListening = null;
});
