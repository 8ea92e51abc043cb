// Sign-in and tokens: OAuth 2.0 authorisation code with PKCE through the system
// browser, the "lyrvan" URL-scheme callback, the token set kept in the secure
// store, and the access token refreshed shortly before it expires. Instead of
// signing in, a user may paste an access token. There is no sign-out.

import {
  getCurrentDeepLinks,
  isDesktopShell,
  onOpenUrl,
  openExternal as shellOpen,
} from './bridge';
import { lsGet, lsSet } from './local-storage';
import { secureStore } from './secure-store';
import {
  DEFAULT_IDP_ORIGIN,
  MOBILE_API_HOST,
  normaliseServiceBase,
  PERSONAL_TOKEN_PREFIX,
  WEBAPP_HOST,
} from './service-config';
import { sha256 } from './sha256';

export { isDesktopShell };

export const DESKTOP_CLIENT_ID = 'lyrvan-desktop';
export const REFRESH_CLIENT_ID = 'lyrvan-mobile';
export const AUTH_CALLBACK_URL = 'lyrvan://auth/callback';
export const SIGN_IN_SCOPE = 'openid profile email org:read desktop';

export const TOKEN_KEYS = {
  access: 'lyrvan.tok.access',
  refresh: 'lyrvan.tok.refresh',
  expiresAt: 'lyrvan.tok.expires_at',
  identity: 'lyrvan.tok.identity',
} as const;
export const PKCE_KEYS = {
  verifier: 'lyrvan.pkce.verifier',
  state: 'lyrvan.pkce.state',
} as const;
export const IDP_SETTING_KEY = 'lyrvan.idp';
export const CONSOLE_SETTING_KEY = 'lyrvan.console';
export const API_BASE_KEY = 'lyrvan.api.base';

/** A token is refreshed when less than this much of its lifetime remains. */
export const REFRESH_MARGIN_MS = 60_000;
const DEFAULT_LIFETIME_S = 3600;
const PERSONAL_TOKEN_LIFETIME_MS = 365 * 24 * 3_600_000;
const PASTED_TOKEN_LIFETIME_MS = 3_600_000;
const REFRESH_LOCK = 'lyrvan.tok.refresh';

/** The token endpoint's JSON answer, as read. */
export interface TokenResponse {
  access_token: string;
  refresh_token?: string;
  expires_in?: number;
  user_id?: string;
  org_ids?: string[];
}

/** Identity provider origin for sign-in, read at each use. */
export function signInIdpBase(): string {
  return normaliseServiceBase(lsGet(IDP_SETTING_KEY)) ?? DEFAULT_IDP_ORIGIN;
}

function computeRefreshIdpBase(): string {
  const host = typeof location === 'undefined' ? null : location.hostname;
  if (!host || host === MOBILE_API_HOST || host === WEBAPP_HOST) return DEFAULT_IDP_ORIGIN;
  return (
    normaliseServiceBase(lsGet(IDP_SETTING_KEY)) ??
    normaliseServiceBase(lsGet(CONSOLE_SETTING_KEY)) ??
    DEFAULT_IDP_ORIGIN
  );
}

/** Identity provider origin for refreshes, fixed when the page loads. */
export const refreshIdpBase = computeRefreshIdpBase();

export function isPersonalAccessToken(token: string): boolean {
  return token.startsWith(PERSONAL_TOKEN_PREFIX);
}

export function base64url(bytes: Uint8Array): string {
  let bin = '';
  for (const b of bytes) bin += String.fromCharCode(b);
  return btoa(bin).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}

function randomBase64url(byteCount: number): string {
  const bytes = new Uint8Array(byteCount);
  globalThis.crypto.getRandomValues(bytes);
  return base64url(bytes);
}

export async function pkceChallenge(verifier: string): Promise<string> {
  return base64url(await sha256(new TextEncoder().encode(verifier)));
}

/** Opens a URL in the system browser (inside the shell) or a new browser tab. */
export async function openExternal(url: string): Promise<void> {
  if (isDesktopShell()) {
    await shellOpen(url);
    return;
  }
  const win = typeof window === 'undefined' ? null : window.open(url, '_blank');
  if (!win) throw new Error('could not open the browser');
}

async function storeTokenSet(answer: TokenResponse): Promise<string> {
  const lifetime = typeof answer.expires_in === 'number' && Number.isFinite(answer.expires_in)
    ? answer.expires_in
    : DEFAULT_LIFETIME_S;
  const expiresAt = Date.now() + lifetime * 1000;
  await secureStore.set(TOKEN_KEYS.access, answer.access_token);
  if (typeof answer.refresh_token === 'string' && answer.refresh_token) {
    await secureStore.set(TOKEN_KEYS.refresh, answer.refresh_token);
  }
  await secureStore.set(TOKEN_KEYS.expiresAt, String(expiresAt));
  if (answer.user_id !== undefined && answer.user_id !== null) {
    const orgIds = Array.isArray(answer.org_ids) ? answer.org_ids : [];
    await secureStore.set(TOKEN_KEYS.identity, JSON.stringify({ user_id: answer.user_id, org_ids: orgIds }));
  }
  return answer.access_token;
}

async function postTokenForm(base: string, form: URLSearchParams, failure: string): Promise<TokenResponse> {
  const res = await fetch(base + '/oauth2/token', {
    method: 'POST',
    headers: { 'Content-Type': 'application/x-www-form-urlencoded' },
    body: form.toString(),
    credentials: 'omit',
  });
  if (!res.ok) throw new Error(failure + res.status);
  const answer = (await res.json()) as TokenResponse;
  if (!answer || typeof answer.access_token !== 'string' || !answer.access_token) {
    throw new Error(failure + 'no access token in the answer');
  }
  return answer;
}

async function runRefresh(): Promise<string> {
  const seen = await secureStore.get(TOKEN_KEYS.refresh);
  const locked = async (): Promise<string> => {
    const current = await secureStore.get(TOKEN_KEYS.refresh);
    if (seen !== null && current !== seen) {
      // Another window rotated the refresh token while this one waited for
      // the lock: its fresh access token serves here too. Sending the old
      // refresh token again would count as reuse and revoke the session.
      const access = await secureStore.get(TOKEN_KEYS.access);
      if (access) return access;
    }
    if (!current) throw new Error('no refresh token');
    const form = new URLSearchParams();
    form.set('grant_type', 'refresh_token');
    form.set('refresh_token', current);
    form.set('client_id', REFRESH_CLIENT_ID);
    return storeTokenSet(await postTokenForm(refreshIdpBase, form, 'refresh failed: '));
  };
  const locks = typeof navigator === 'undefined' ? undefined : navigator.locks;
  return locks ? locks.request(REFRESH_LOCK, locked) : locked();
}

let refreshInFlight: Promise<string> | null = null;

/**
 * Exchanges the stored refresh token for a new token set. Callers that arrive
 * while a refresh runs share it, and windows of one profile take turns through
 * a Web Lock: the identity provider rotates refresh tokens, so a second use of
 * the same one would end the session.
 */
export function refreshAccessToken(): Promise<string> {
  if (!refreshInFlight) {
    refreshInFlight = runRefresh().finally(() => {
      refreshInFlight = null;
    });
  }
  return refreshInFlight;
}

/** The access token for the next request, refreshed first when it is about to expire. */
export async function getAccessToken(): Promise<string | null> {
  const [token, expiry] = await Promise.all([
    secureStore.get(TOKEN_KEYS.access),
    secureStore.get(TOKEN_KEYS.expiresAt),
  ]);
  if (!token) return null;
  const expiresAt = expiry === null ? 0 : Number(expiry);
  if (expiresAt - Date.now() < REFRESH_MARGIN_MS) {
    try {
      return await refreshAccessToken();
    } catch {
      return null;
    }
  }
  return token;
}

export async function hasRefreshToken(): Promise<boolean> {
  return !!(await secureStore.get(TOKEN_KEYS.refresh));
}

/** Creates the PKCE values, keeps them, and opens the identity provider's sign-in page. */
export async function beginSignIn(): Promise<void> {
  const verifier = randomBase64url(48);
  const state = randomBase64url(16);
  const challenge = await pkceChallenge(verifier);
  await secureStore.set(PKCE_KEYS.verifier, verifier);
  await secureStore.set(PKCE_KEYS.state, state);
  const query = new URLSearchParams();
  query.set('response_type', 'code');
  query.set('client_id', DESKTOP_CLIENT_ID);
  query.set('redirect_uri', AUTH_CALLBACK_URL);
  query.set('code_challenge', challenge);
  query.set('code_challenge_method', 'S256');
  query.set('state', state);
  query.set('scope', SIGN_IN_SCOPE);
  await openExternal(signInIdpBase() + '/oauth2/authorize?' + query.toString());
}

async function exchangeCallback(callbackUrl: string): Promise<void> {
  let params: URLSearchParams;
  try {
    params = new URL(callbackUrl).searchParams;
  } catch {
    params = new URLSearchParams();
  }
  const code = params.get('code');
  if (!code) throw new Error('missing code');
  const state = params.get('state') ?? '';
  const storedState = await secureStore.get(PKCE_KEYS.state);
  if (!state || !storedState || state !== storedState) throw new Error('oidc state mismatch');
  const verifier = await secureStore.get(PKCE_KEYS.verifier);
  // One exchange per sign-in: the values go before the request is sent, so a
  // callback that reaches the page again (the current deep link re-read after
  // a reload, a second delivery) no longer matches and sends no used code.
  await secureStore.del(PKCE_KEYS.verifier);
  await secureStore.del(PKCE_KEYS.state);
  if (!verifier) throw new Error('missing pkce verifier');
  const form = new URLSearchParams();
  form.set('grant_type', 'authorization_code');
  form.set('code', code);
  form.set('code_verifier', verifier);
  form.set('client_id', DESKTOP_CLIENT_ID);
  form.set('redirect_uri', AUTH_CALLBACK_URL);
  await storeTokenSet(await postTokenForm(signInIdpBase(), form, 'token exchange failed: '));
}

let signInQueue: Promise<unknown> = Promise.resolve();

/**
 * Checks the callback's state and exchanges its code for tokens. Calls run one
 * after another, so two deliveries of one callback cannot both pass the state
 * check before it is consumed.
 */
export function completeSignIn(callbackUrl: string): Promise<void> {
  const run = signInQueue.then(() => exchangeCallback(callbackUrl));
  signInQueue = run.catch(() => {});
  return run;
}

function firstCallback(urls: unknown): string | null {
  if (!Array.isArray(urls)) return null;
  const hit = urls.find((u) => typeof u === 'string' && u.startsWith(AUTH_CALLBACK_URL));
  return typeof hit === 'string' ? hit : null;
}

/** Delivers sign-in callbacks that reach the shell as deep links; answers the end function. */
export async function listenAuthCallback(handler: (url: string) => void | Promise<void>): Promise<() => void> {
  if (!isDesktopShell()) return () => {};
  try {
    const url = firstCallback(await getCurrentDeepLinks());
    if (url) void Promise.resolve().then(() => handler(url)).catch(() => {});
  } catch {
    // No current link, or the query failed: nothing to deliver.
  }
  return onOpenUrl((urls) => {
    const url = firstCallback(urls);
    if (url) void handler(url);
  });
}

/**
 * Stores a pasted access token and, when given, another API base. The base must
 * be an https address (http only on this computer); only its origin is kept.
 * Rejects before storing anything when the base is not such an address.
 */
export async function connectWithToken(token: string, base?: string): Promise<void> {
  let origin: string | null = null;
  if (base !== undefined && base.trim() !== '') {
    origin = normaliseServiceBase(base);
    if (!origin) throw new Error('API base must be an https:// address (http:// only for this computer)');
  }
  const lifetime = isPersonalAccessToken(token) ? PERSONAL_TOKEN_LIFETIME_MS : PASTED_TOKEN_LIFETIME_MS;
  await secureStore.set(TOKEN_KEYS.access, token);
  await secureStore.set(TOKEN_KEYS.expiresAt, String(Date.now() + lifetime));
  if (origin) lsSet(API_BASE_KEY, origin);
}
