// The page's side of the desktop shell's command bridge.
//
// The shell injects one object, `window.__LYRVAN_IPC__`, into the top frame of
// its own page only (never into remote frames). It carries the run's secret key
// in a closure, so the page never sees the key:
//
//   invoke(cmd, args)  -> Promise resolving to the command's JSON answer, or
//                         rejecting with the error text (a string)
//   callback(fn)       -> a numeric id; the shell later delivers events to `fn`
//                         by that id (used by event listeners)
//   uncallback(id)     -> forgets a callback
//   onFlush(fn)        -> the page's flush: before one of its windows closes
//                         the shell calls `fn` and waits (a few seconds at
//                         most) for it to resolve; false says something could
//                         not be saved, and the user is asked whether to close
//
// Events arrive as `{ event, id, payload }`. Everything else on the page goes
// through the helpers below; tests install a fake object of the same shape.

export interface ShellEvent<T = unknown> {
  event: string;
  id: number;
  payload: T;
}

export interface ShellIpc {
  invoke(cmd: string, args?: Record<string, unknown>): Promise<unknown>;
  callback(fn: (event: ShellEvent) => void): number;
  uncallback(id: number): void;
  onFlush?(fn: () => Promise<boolean>): void;
}

declare global {
  interface Window {
    __LYRVAN_IPC__?: ShellIpc;
    /** Set by the shell on a page it reloaded after the last one ended unexpectedly. */
    __LYRVAN_RECOVERED__?: boolean;
  }
}

function ipc(): ShellIpc | undefined {
  return typeof window === 'undefined' ? undefined : window.__LYRVAN_IPC__;
}

/** True when the page runs inside the desktop shell's main or viewer window. */
export function isDesktopShell(): boolean {
  const bridge = ipc();
  return !!bridge && typeof bridge.invoke === 'function';
}

let recoveryTaken = false;

/**
 * True, once per page, when the shell reloaded this page because the web
 * process of the last one ended (a crash, the memory limit, a hang).
 */
export function takeRecoveryNotice(): boolean {
  if (recoveryTaken || typeof window === 'undefined' || window.__LYRVAN_RECOVERED__ !== true) return false;
  recoveryTaken = true;
  return true;
}

/**
 * Gives the shell the page's flush, which it runs before the window closes:
 * FLUSH sends every edit still waiting and resolves false when something
 * could not be saved. Nothing happens outside the shell.
 */
export function onShellFlush(flush: () => Promise<boolean>): void {
  ipc()?.onFlush?.(flush);
}

/** Calls a native command; rejects with the shell's error text. */
export function invoke<T = unknown>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
  const bridge = ipc();
  if (!bridge) return Promise.reject('desktop shell bridge unavailable');
  return bridge.invoke(cmd, args) as Promise<T>;
}

export type Unlisten = () => void;

/** Listens to an application event; resolves to a function that stops listening. */
export async function listen<T = unknown>(event: string, handler: (event: ShellEvent<T>) => void): Promise<Unlisten> {
  const bridge = ipc();
  if (!bridge) throw new Error('desktop shell bridge unavailable');
  const handlerId = bridge.callback(handler as (event: ShellEvent) => void);
  let eventId: number;
  try {
    eventId = await bridge.invoke('plugin:event|listen', { event, target: { kind: 'Any' }, handler: handlerId }) as number;
  } catch (err) {
    bridge.uncallback(handlerId);
    throw err;
  }
  let done = false;
  return () => {
    if (done) return;
    done = true;
    bridge.uncallback(handlerId);
    bridge.invoke('plugin:event|unlisten', { event, eventId }).catch(() => {});
  };
}

/** Emits an application event to every listener (this window's included). */
export function emit(event: string, payload?: unknown): Promise<void> {
  return invoke<void>('plugin:event|emit', { event, payload });
}

/** The deep link the program was started with (or last received), if any. */
export async function getCurrentDeepLinks(): Promise<string[] | null> {
  const urls = await invoke<string[] | null>('plugin:deep-link|get_current');
  return Array.isArray(urls) ? urls : null;
}

/** Calls `handler` with the URL list of every deep link a second start hands over. */
export function onOpenUrl(handler: (urls: string[]) => void): Promise<Unlisten> {
  return listen<string[]>('deep-link://new-url', (e) => {
    if (Array.isArray(e.payload)) handler(e.payload);
  });
}

/** Opens an http(s), mailto or tel address in the user's default application. */
export function openExternal(url: string): Promise<void> {
  return invoke<void>('plugin:shell|open', { path: url });
}

/** Asks the window manager to give a window the input focus. */
export function focusWindow(label = 'main'): Promise<void> {
  return invoke<void>('plugin:window|set_focus', { label });
}

export interface WindowOptions {
  url?: string;
  title?: string;
  width?: number;
  height?: number;
}

/**
 * Opens another window of the program's own page (for example "viewer-" + a
 * tab id with the URL "/?viewer=…"); rejects when the label is taken.
 */
export function openWindow(label: string, options: WindowOptions = {}): Promise<void> {
  return invoke<void>('plugin:webview|create_webview_window', { options: { label, ...options } });
}

/** Closes a window of the program (the calling one when no label is given). */
export function closeWindow(label?: string): Promise<void> {
  return invoke<void>('plugin:window|close', label ? { label } : {});
}
