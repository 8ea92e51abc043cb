// The authentication state the page root shows: a splash while "booting", the
// login screen while "anon", the workspace while "authed". A watch on the
// page's fetch function re-runs the check whenever the service answers 401.

import { signal } from '@preact/signals';
import appIcon from '../../assets/lyrvan-favicon.png';
import { ApiError } from './api';
import {
  API_BASE_KEY,
  completeSignIn,
  getAccessToken,
  hasRefreshToken,
  isDesktopShell,
  listenAuthCallback,
  refreshAccessToken,
} from './auth';
import { lsGet } from './local-storage';
import { fetchMe, loadMe, ME_PATH } from './orgs';
import { normaliseServiceBase } from './service-config';

export type AuthState = 'booting' | 'authed' | 'anon';

export const authState = signal<AuthState>('booting');

/** The logo image (also shown by the workspace shell). */
export const appIconUrl: string = appIcon;

let recheckRunning = false;
let checksRunning = 0;
let watchInstalled = false;

/** True for an error that means the service did not accept our credentials. */
export function isUnauthorized(err: unknown): boolean {
  if (err && typeof err === 'object' && typeof (err as { status?: unknown }).status === 'number') {
    if ((err as { status: number }).status === 401) return true;
  }
  let text: string;
  if (err instanceof Error) text = err.message;
  else if (err && typeof err === 'object' && typeof (err as { message?: unknown }).message === 'string') {
    text = (err as { message: string }).message;
  } else text = String(err);
  return /(^|\D)401(\D|$)/.test(text) || /unauthenticated|no valid session or bearer token/i.test(text);
}

function rejectedCredentials(result: { ok: boolean; error?: unknown }): boolean {
  return !result.ok && result.error instanceof ApiError && result.error.status === 401;
}

async function probeCookieSession(): Promise<boolean> {
  const base = normaliseServiceBase(lsGet(API_BASE_KEY)) ?? '';
  try {
    const res = await fetch(base + ME_PATH, {
      credentials: 'include',
      headers: { Accept: 'application/json' },
      cache: 'no-store',
    });
    return res.ok;
  } catch {
    return false;
  }
}

let startWork: Array<() => unknown> = [];

/**
 * Work of a signed-in start that needs only the token: run once, when the
 * page's first check finds one, beside "/api/mobile/me" rather than after it
 * (Home asks for its lists then). Whoever uses what it started checks that it
 * still fits: the answer of "/api/mobile/me" may choose another organisation.
 * RUN answers what it started (a promise), so a check that finds the token
 * refused ends only after those answers, whose 401s it then answers itself.
 */
export function onStartToken(run: () => unknown): void {
  startWork.push(run);
}

function runStartWork(): Promise<unknown> {
  const work = startWork;
  startWork = [];
  const runs = work.map((run) => {
    try {
      return run();
    } catch (err) {
      console.error('start-up work failed', err);
      return undefined;
    }
  });
  return Promise.allSettled(runs);
}

async function check(): Promise<AuthState> {
  const token = await getAccessToken();
  if (token) {
    const early = authState.peek() === 'booting' ? runStartWork() : null;
    const me = await fetchMe();
    if (!rejectedCredentials(me)) return 'authed'; // an unreachable service keeps the session
    await early;
    // The service refused the token (a mistyped pasted one, a revoked one):
    // one refresh when there is something to refresh with, else sign-in.
    if (await hasRefreshToken()) {
      try {
        await refreshAccessToken();
        if (!rejectedCredentials(await fetchMe())) return 'authed';
      } catch {
        // Falls through to "anon".
      }
    }
    return 'anon';
  }
  if (!isDesktopShell() && (await probeCookieSession())) {
    await loadMe();
    return 'authed';
  }
  return 'anon';
}

/** Runs the authentication check and sets `authState`; never fails. */
export async function refreshAuthState(): Promise<void> {
  checksRunning++;
  try {
    authState.value = await check();
  } catch {
    authState.value = 'anon';
  } finally {
    checksRunning--;
  }
}

/**
 * Starts a check unless one runs. A 401 that arrives meanwhile is answered by
 * the running check (its own "/api/mobile/me" included), so it is dropped.
 */
export function recheckAuth(): void {
  if (recheckRunning || checksRunning > 0) return;
  recheckRunning = true;
  void refreshAuthState().finally(() => {
    recheckRunning = false;
  });
}

function requestUrl(input: unknown): string {
  if (typeof input === 'string') return input;
  if (input instanceof URL) return input.href;
  if (input && typeof input === 'object' && typeof (input as { url?: unknown }).url === 'string') {
    return (input as { url: string }).url;
  }
  return '';
}

/** Wraps the page's fetch function once to notice 401 answers of the service's API. */
export function installUnauthorizedWatch(): void {
  if (watchInstalled || typeof window === 'undefined' || typeof window.fetch !== 'function') return;
  watchInstalled = true;
  const pageFetch = window.fetch;
  window.fetch = async function watchedFetch(...args: Parameters<typeof fetch>): Promise<Response> {
    const res = await pageFetch.apply(window, args);
    try {
      if (res.status === 401) {
        const url = requestUrl(args[0]);
        if (url.includes('/api/mobile/') || url.includes('/api/desktop/')) recheckAuth();
      }
    } catch {
      // The watch never changes what the caller gets.
    }
    return res;
  };
}

/** Called once by the page root; answers the end function of the callback listener. */
export async function initAuth(): Promise<() => void> {
  installUnauthorizedWatch();
  // The listener's set-up (a bridge round trip) runs beside the first check.
  const listening = listenAuthCallback(async (url) => {
    try {
      await completeSignIn(url);
      await refreshAuthState();
    } catch (err) {
      console.error('login callback failed', err);
    }
  }).catch(
    // Without the deep-link listener, pasting a token still signs in.
    () => () => {},
  );
  await refreshAuthState();
  return listening;
}
