// The page's store for values that must survive a restart and must not sit in
// plain page storage: the sign-in tokens and PKCE values. Inside the desktop
// shell they live in the operating system's credential store through the
// native "kv_get" / "kv_set" / "kv_delete" commands; in a browser, in local
// storage; inside the mobile shell, in its native preference store. The adapter
// is chosen once, when the page loads. No operation throws or rejects.

import { invoke, isDesktopShell } from './bridge';
import { lsGet, lsRemove, lsSet } from './local-storage';

export interface SecureStore {
  get(key: string): Promise<string | null>;
  set(key: string, value: string): Promise<void>;
  del(key: string): Promise<void>;
}

/** Keys whose values are credentials: inside the shell they never go to local storage. */
export function isSecretKey(key: string): boolean {
  return key.startsWith('lyrvan.tok.') || key.startsWith('lyrvan.pkce.');
}

/** Longest value one credential entry takes, in UTF-16 code units. */
export const CREDENTIAL_VALUE_LIMIT = 1280;

// Values longer than one credential entry takes are split.
//
//   <key>                   head: PART_MARKER + "<gen>:<count>:<length>"
//   <key>#<gen>.<i>         part i (1-based) of generation <gen>; each part
//                           holds at most CREDENTIAL_VALUE_LIMIT code units and
//                           never ends between the two halves of a surrogate pair
//
// <gen> is a fresh random tag per write. The parts are written before the head
// and the previous generation's parts are removed after it, so a reader sees
// either the old value or the new one whole, never a mix, and a write that
// fails half-way leaves the old value readable. <length> (the whole value's
// length in code units) guards against a missing or truncated part. A value
// that itself begins with PART_MARKER is always split, so a head is never
// mistaken for a value.
const PART_MARKER = '\u0001lyrvan-parts:';

interface PartHead {
  gen: string;
  count: number;
  length: number;
}

function parseHead(value: string): PartHead | null {
  if (!value.startsWith(PART_MARKER)) return null;
  const m = /^([0-9a-f]{1,16}):(\d{1,6}):(\d{1,9})$/.exec(value.slice(PART_MARKER.length));
  if (!m) return null;
  return { gen: m[1], count: Number(m[2]), length: Number(m[3]) };
}

function partKey(key: string, gen: string, index: number): string {
  return `${key}#${gen}.${index}`;
}

function splitValue(value: string): string[] {
  const parts: string[] = [];
  let at = 0;
  while (at < value.length) {
    let end = Math.min(at + CREDENTIAL_VALUE_LIMIT, value.length);
    const last = value.charCodeAt(end - 1);
    if (end < value.length && last >= 0xd800 && last <= 0xdbff) end -= 1;
    parts.push(value.slice(at, end));
    at = end;
  }
  return parts;
}

function newGeneration(): string {
  const bytes = new Uint8Array(4);
  globalThis.crypto.getRandomValues(bytes);
  return Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');
}

/** The credential store through the shell's native commands. */
export class ShellSecureStore implements SecureStore {
  private async kvGet(key: string): Promise<string | null> {
    const v = await invoke<unknown>('kv_get', { key });
    return typeof v === 'string' ? v : null;
  }

  // Reads under way, by key: a read asked for while one of the same key is
  // on its way takes that one's answer (the start-up's requests each read
  // the token at once; every native read is a round trip to the credential
  // service). A write or delete of the key from here ends the sharing, so a
  // read after it sees what it wrote.
  private reading = new Map<string, Promise<string | null>>();

  private readShared(key: string): Promise<string | null> {
    const running = this.reading.get(key);
    if (running) return running;
    const read = this.readStored(key);
    this.reading.set(key, read);
    const done = () => {
      if (this.reading.get(key) === read) this.reading.delete(key);
    };
    read.then(done, done);
    return read;
  }

  /** Reads a value from the credential store; rejects when the bridge fails. */
  private async readStored(key: string): Promise<string | null> {
    const raw = await this.kvGet(key);
    if (raw === null) return null;
    const head = parseHead(raw);
    if (!head) return raw;
    const parts = await Promise.all(
      Array.from({ length: head.count }, (_, i) => this.kvGet(partKey(key, head.gen, i + 1))),
    );
    if (parts.some((p) => p === null)) return null;
    const value = parts.join('');
    return value.length === head.length ? value : null;
  }

  private async oldHead(key: string): Promise<PartHead | null> {
    try {
      const raw = await this.kvGet(key);
      return raw === null ? null : parseHead(raw);
    } catch {
      return null;
    }
  }

  private async deleteParts(key: string, head: PartHead | null): Promise<void> {
    if (!head) return;
    for (let i = 1; i <= head.count; i++) {
      await invoke('kv_delete', { key: partKey(key, head.gen, i) }).catch(() => {});
    }
  }

  /** Writes a value into the credential store; answers whether it was stored. */
  private async writeStored(key: string, value: string): Promise<boolean> {
    const previous = await this.oldHead(key);
    if (value.length <= CREDENTIAL_VALUE_LIMIT && !value.startsWith(PART_MARKER)) {
      try {
        await invoke('kv_set', { key, value });
      } catch {
        return false;
      }
      await this.deleteParts(key, previous);
      return true;
    }
    const head: PartHead = { gen: newGeneration(), count: 0, length: value.length };
    const parts = splitValue(value);
    head.count = parts.length;
    try {
      for (let i = 0; i < parts.length; i++) {
        await invoke('kv_set', { key: partKey(key, head.gen, i + 1), value: parts[i] });
      }
      await invoke('kv_set', { key, value: `${PART_MARKER}${head.gen}:${head.count}:${head.length}` });
    } catch {
      await this.deleteParts(key, head);
      return false;
    }
    await this.deleteParts(key, previous);
    return true;
  }

  async get(key: string): Promise<string | null> {
    let stored: string | null;
    try {
      stored = await this.readShared(key);
    } catch {
      // The bridge failed: values kept in local storage by earlier versions
      // stay readable.
      return lsGet(key);
    }
    if (stored !== null) return stored;
    const legacy = lsGet(key);
    if (legacy !== null && isSecretKey(key)) {
      // A credential left in plain page storage by an earlier version moves
      // into the credential store on its first read.
      if (await this.writeStored(key, legacy)) lsRemove(key);
    }
    return legacy;
  }

  async set(key: string, value: string): Promise<void> {
    this.reading.delete(key);
    const stored = await this.writeStored(key, value);
    // A read that began while the write ran may hold the old value.
    this.reading.delete(key);
    if (stored || isSecretKey(key)) {
      // A credential the store refused is dropped rather than written in the
      // clear; an older plain copy would be stale either way.
      lsRemove(key);
      return;
    }
    lsSet(key, value);
  }

  async del(key: string): Promise<void> {
    this.reading.delete(key);
    const previous = await this.oldHead(key);
    await invoke('kv_delete', { key }).catch(() => {});
    this.reading.delete(key);
    await this.deleteParts(key, previous);
    lsRemove(key);
  }
}

/** Local storage under the key itself (the page served as a web application). */
export class LocalSecureStore implements SecureStore {
  async get(key: string): Promise<string | null> {
    return lsGet(key);
  }
  async set(key: string, value: string): Promise<void> {
    lsSet(key, value);
  }
  async del(key: string): Promise<void> {
    lsRemove(key);
  }
}

/** The mobile shell's native preference store as the page reaches it. */
export interface MobilePreferences {
  get(options: { key: string }): Promise<{ value: string | null }>;
  set(options: { key: string; value: string }): Promise<void>;
  remove(options: { key: string }): Promise<void>;
}

interface MobileShell {
  isNativePlatform?(): boolean;
  preferences?: MobilePreferences | (() => Promise<MobilePreferences>);
}

declare global {
  interface Window {
    __LYRVAN_MOBILE__?: MobileShell;
  }
}

function mobileShell(): MobileShell | undefined {
  return typeof window === 'undefined' ? undefined : window.__LYRVAN_MOBILE__;
}

function isMobileNative(): boolean {
  try {
    return !!mobileShell()?.isNativePlatform?.();
  } catch {
    return false;
  }
}

/** The mobile shell's preference store; its interface is loaded on first use. */
export class PreferencesSecureStore implements SecureStore {
  private prefs: Promise<MobilePreferences | null> | null = null;

  private load(): Promise<MobilePreferences | null> {
    if (!this.prefs) {
      this.prefs = (async () => {
        const p = mobileShell()?.preferences;
        if (!p) return null;
        return typeof p === 'function' ? await p() : p;
      })().catch(() => null);
    }
    return this.prefs;
  }

  async get(key: string): Promise<string | null> {
    try {
      const prefs = await this.load();
      const v = prefs ? (await prefs.get({ key })).value : null;
      if (typeof v === 'string') return v;
    } catch {
      // Fall through to local storage.
    }
    return lsGet(key);
  }

  async set(key: string, value: string): Promise<void> {
    try {
      const prefs = await this.load();
      if (prefs) await prefs.set({ key, value });
    } catch {
      // Never fails.
    }
  }

  async del(key: string): Promise<void> {
    try {
      const prefs = await this.load();
      if (prefs) await prefs.remove({ key });
    } catch {
      // Never fails.
    }
  }
}

export function chooseSecureStore(): SecureStore {
  if (isDesktopShell()) return new ShellSecureStore();
  if (isMobileNative()) return new PreferencesSecureStore();
  return new LocalSecureStore();
}

/** The page's one adapter, chosen when the page loads. */
export const secureStore: SecureStore = chooseSecureStore();
