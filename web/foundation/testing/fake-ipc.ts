// A stand-in for the desktop shell's command bridge in unit tests: the
// credential store (with its value limit and error text), deep links, the
// shell's open command and application events.
//
//   const shell = installFakeIpc();       // sets window.__LYRVAN_IPC__
//   ... vi.resetModules(); await import('../auth') ...
//   shell.kv.get('lyrvan.tok.access'); shell.opened; shell.emit('deep-link://new-url', [url])
//   shell.uninstall();

import type { ShellEvent, ShellIpc } from '../bridge';

export interface FakeIpc {
  kv: Map<string, string>;
  calls: Array<{ cmd: string; args: Record<string, unknown> }>;
  opened: string[];
  currentDeepLink: string[] | null;
  /** When set, every command rejects with this text. */
  failAll: string | null;
  /** Answers a command first; return undefined to fall through. */
  override?: (cmd: string, args: Record<string, unknown>) => unknown;
  emit(event: string, payload: unknown): void;
  uninstall(): void;
}

export const KV_VALUE_LIMIT = 1280;
export const KV_TOO_LONG = "Attribute 'password encoded as UTF-16' is longer than platform limit of 2560 chars";

export function installFakeIpc(): FakeIpc {
  const callbacks = new Map<number, (e: ShellEvent) => void>();
  const listeners = new Map<number, { event: string; handler: number }>();
  let nextCallback = 1;
  let nextEvent = 1;
  const fake: FakeIpc = {
    kv: new Map(),
    calls: [],
    opened: [],
    currentDeepLink: null,
    failAll: null,
    emit(event, payload) {
      for (const [id, l] of listeners) {
        if (l.event === event) callbacks.get(l.handler)?.({ event, id, payload });
      }
    },
    uninstall() {
      delete (globalThis as unknown as { window?: { __LYRVAN_IPC__?: ShellIpc } }).window?.__LYRVAN_IPC__;
    },
  };
  const answer = (cmd: string, args: Record<string, unknown>): unknown => {
    if (fake.failAll !== null) throw fake.failAll;
    const over = fake.override?.(cmd, args);
    if (over !== undefined) return over;
    const key = String(args.key);
    switch (cmd) {
      case 'kv_get':
        return fake.kv.has(key) ? fake.kv.get(key) : null;
      case 'kv_set': {
        const value = String(args.value);
        if (value.length > KV_VALUE_LIMIT) throw KV_TOO_LONG;
        fake.kv.set(key, value);
        return null;
      }
      case 'kv_delete':
        fake.kv.delete(key);
        return null;
      case 'plugin:deep-link|get_current':
        return fake.currentDeepLink;
      case 'plugin:shell|open':
        fake.opened.push(String(args.path));
        return null;
      case 'plugin:event|listen': {
        const id = nextEvent++;
        listeners.set(id, { event: String(args.event), handler: Number(args.handler) });
        return id;
      }
      case 'plugin:event|unlisten':
        listeners.delete(Number(args.eventId));
        return null;
      default:
        throw `unknown command ${cmd}`;
    }
  };
  const ipc: ShellIpc = {
    invoke: async (cmd, args = {}) => {
      fake.calls.push({ cmd, args });
      return answer(cmd, args);
    },
    callback: (fn) => {
      const id = nextCallback++;
      callbacks.set(id, fn);
      return id;
    },
    uncallback: (id) => {
      callbacks.delete(id);
    },
  };
  const g = globalThis as unknown as { window?: Record<string, unknown> };
  if (!g.window) g.window = globalThis as unknown as Record<string, unknown>;
  g.window.__LYRVAN_IPC__ = ipc;
  return fake;
}
