// The service API client. Every call the page makes to the service's HTTP API
// goes through here: the API base, the authorisation and organisation headers,
// the service's cookies, JSON and text bodies, the error types, the offline
// rule for writes, server-sent-event streams, and the refusal of every vault
// request whose path is not usable (safe-paths.ts). Requests go through the
// page's fetch function at call time, so the authentication watch that wraps
// it sees every answer; each outcome also tells whether the service is within
// reach (service-reach.ts).

import { getActiveOrg } from './active-org';
import { API_BASE_KEY, getAccessToken } from './auth';
import { readEventStream } from './event-stream';
import { lsGet } from './local-storage';
import { enqueue } from './offline-queue';
import { checkVaultRequest } from './safe-paths';
import { noteAnswer, noteNetworkFailure } from './service-reach';
import { CONSOLE_HOST, DEFAULT_API_ORIGIN, MOBILE_API_HOST, normaliseServiceBase } from './service-config';

export { EventStreamSplitter, readEventStream } from './event-stream';

export const MUTATION_ID_HEADER = 'X-Lyrvan-Mutation-Id';
export const ACTIVE_ORG_HEADER = 'X-Lyrvan-Active-Org';
export const DEFAULT_PUT_CONTENT_TYPE = 'text/markdown; charset=utf-8';
/** Longest delay a 429 answer can ask for. */
export const MAX_RETRY_AFTER_MS = 300_000;

/**
 * The API origin for a page at `hostname` (null without a page location):
 * same origin on the service's own API and console hosts, else a stored base
 * (validated; an unsafe one is ignored), else the default.
 */
export function computeApiBase(hostname: string | null, storedBase: string | null): string {
  if (hostname === null) return '';
  if (hostname === MOBILE_API_HOST || hostname === CONSOLE_HOST) return '';
  return normaliseServiceBase(storedBase) ?? DEFAULT_API_ORIGIN;
}

/** The origin put in front of every path, fixed when the page loads. */
export const apiBase = computeApiBase(
  typeof location === 'undefined' ? null : location.hostname,
  lsGet(API_BASE_KEY),
);

export function apiUrl(path: string): string {
  return apiBase + path;
}

/** Error of an answer outside 200-299. */
export class ApiError extends Error {
  readonly status: number;
  readonly payload: string;
  constructor(status: number, payload: string) {
    super(`api ${status}: ${payload.slice(0, 200)}`);
    this.status = status;
    this.payload = payload;
  }
}

/** Error of a 429 answer to a write; nothing retries it. */
export class RateLimitError extends Error {
  readonly retryAfterMs: number;
  readonly payload: string;
  constructor(retryAfterMs: number, payload = '') {
    super(`rate_limited retry_after_ms=${retryAfterMs}`);
    this.name = 'RateLimitError';
    this.retryAfterMs = retryAfterMs;
    this.payload = payload;
  }
}

/** Thrown after a write that failed offline was put into the offline queue. */
export class OfflineQueuedError extends Error {
  constructor() {
    super('offline_queued');
  }
}

/** Delay a "Retry-After" header asks for, in milliseconds, held within 0 to 5 minutes. */
export function parseRetryAfter(header: string | null | undefined, now: number = Date.now()): number {
  if (!header) return 0;
  const text = header.trim();
  let ms: number;
  if (/^\d+$/.test(text)) ms = Number(text) * 1000;
  else {
    const when = Date.parse(text);
    ms = Number.isNaN(when) ? 0 : when - now;
  }
  if (!Number.isFinite(ms) || ms <= 0) return 0;
  return Math.min(ms, MAX_RETRY_AFTER_MS);
}

const RAND_BITS = 74n;
const RAND_B_MASK = (1n << 62n) - 1n;
let lastTime = -1;
let lastRand = 0n;

function randomBits(bits: number): bigint {
  const bytes = new Uint8Array(Math.ceil(bits / 8));
  globalThis.crypto.getRandomValues(bytes);
  let n = 0n;
  for (const b of bytes) n = (n << 8n) | BigInt(b);
  return n & ((1n << BigInt(bits)) - 1n);
}

/**
 * A new mutation id in the UUID version 7 layout (RFC 9562): 48 bits of Unix
 * milliseconds, the version "7", 12 random bits, the variant, 62 random bits.
 * Ids made within one millisecond (or while the clock stands still or steps
 * back) keep the last time and add a random step to the last random bits, so
 * the ids of one page always sort in the order they were made.
 */
export function newMutationId(now: number = Date.now()): string {
  let time = Math.max(0, Math.floor(now));
  let rand: bigint;
  if (time > lastTime) {
    rand = randomBits(74);
  } else {
    time = lastTime;
    rand = lastRand + 1n + randomBits(31);
    if (rand >> RAND_BITS) {
      time += 1;
      rand = randomBits(74);
    }
  }
  lastTime = time;
  lastRand = rand;
  const t = time.toString(16).padStart(12, '0').slice(-12);
  const a = (rand >> 62n).toString(16).padStart(3, '0');
  const b = ((2n << 62n) | (rand & RAND_B_MASK)).toString(16);
  return `${t.slice(0, 8)}-${t.slice(8, 12)}-7${a}-${b.slice(0, 4)}-${b.slice(4, 16)}`;
}

/** Per-call options of the request helpers. */
export interface ApiOptions {
  /** Aborts the request, and a stream while it is read. */
  signal?: AbortSignal;
  /** Organisation header for this call in place of the stored active organisation ("" sends none). */
  org?: string;
  /**
   * A write that may outlive the page (for "pagehide"): a keep-alive fetch with
   * the token of the last request, never waiting for a refresh. Engines cap
   * such bodies near 64 KiB.
   */
  keepalive?: boolean;
}

let lastToken: string | null = null;

function withAuth(token: string | null, org: string | null | undefined): Record<string, string> {
  const headers: Record<string, string> = {};
  if (token) headers['Authorization'] = 'Bearer ' + token;
  if (org) headers[ACTIVE_ORG_HEADER] = org;
  return headers;
}

/** "Authorization" (when a token is available) and the active organisation header. */
export async function authHeaders(): Promise<Record<string, string>> {
  const token = await getAccessToken();
  lastToken = token;
  return withAuth(token, getActiveOrg());
}

async function send(
  method: string,
  path: string,
  headers: Record<string, string>,
  body?: string,
  options: ApiOptions = {},
): Promise<Response> {
  checkVaultRequest(path);
  const org = options.org !== undefined ? options.org : getActiveOrg();
  // A keep-alive write may run while the page goes away: no refresh round trip.
  const token = options.keepalive ? lastToken : await getAccessToken();
  if (!options.keepalive) lastToken = token;
  const init: RequestInit = { method, headers: { ...withAuth(token, org), ...headers }, credentials: 'include' };
  if (body !== undefined) init.body = body;
  if (options.signal) init.signal = options.signal;
  if (options.keepalive) init.keepalive = true;
  let res: Response;
  try {
    res = await fetch(apiUrl(path), init);
  } catch (err) {
    noteNetworkFailure(err);
    throw err;
  }
  noteAnswer(res.status);
  return res;
}

async function failOnError(res: Response): Promise<Response> {
  if (res.ok) return res;
  throw new ApiError(res.status, await res.text().catch(() => ''));
}

/** A 2xx body as JSON; an empty answer (204, 205 or no body text) is null. */
async function jsonBody<T>(res: Response): Promise<T> {
  if (res.status === 204 || res.status === 205) return null as T;
  const text = await res.text();
  if (text === '') return null as T;
  return JSON.parse(text) as T;
}

function isOffline(): boolean {
  return typeof navigator !== 'undefined' && navigator.onLine === false;
}

async function write<T>(
  method: 'POST' | 'PUT',
  path: string,
  body: string,
  contentType: string,
  queued: unknown,
  mutationId?: string,
  options?: ApiOptions,
): Promise<T> {
  // Refused before the offline rule could queue it.
  checkVaultRequest(path);
  const headers: Record<string, string> = { 'Content-Type': contentType, Accept: 'application/json' };
  if (mutationId) headers[MUTATION_ID_HEADER] = mutationId;
  try {
    const res = await send(method, path, headers, body, options);
    if (res.status === 429) {
      throw new RateLimitError(parseRetryAfter(res.headers.get('Retry-After')), await res.text().catch(() => ''));
    }
    return await jsonBody<T>(await failOnError(res));
  } catch (err) {
    if (err instanceof RateLimitError || !mutationId || !isOffline()) throw err;
    await enqueue(path, queued, mutationId, 'json');
    throw new OfflineQueuedError();
  }
}

export async function apiGet<T = unknown>(path: string, options?: ApiOptions): Promise<T> {
  return jsonBody<T>(await failOnError(await send('GET', path, { Accept: 'application/json' }, undefined, options)));
}

/** The response itself; its body is the caller's to read. */
export async function apiGetRaw(path: string, options?: ApiOptions): Promise<Response> {
  return failOnError(await send('GET', path, {}, undefined, options));
}

/** An object URL of the answer's body; the caller revokes it. */
export async function apiGetObjectUrl(path: string): Promise<string> {
  const res = await apiGetRaw(path);
  return URL.createObjectURL(await res.blob());
}

export function apiPost<T = unknown>(path: string, body: unknown, mutationId?: string, options?: ApiOptions): Promise<T> {
  return write<T>('POST', path, JSON.stringify(body), 'application/json', body, mutationId, options);
}

export function apiPut<T = unknown>(
  path: string,
  text: string,
  contentType: string = DEFAULT_PUT_CONTENT_TYPE,
  mutationId?: string,
  options?: ApiOptions,
): Promise<T> {
  return write<T>('PUT', path, text, contentType, { __text: text, __ct: contentType }, mutationId, options);
}

export async function apiPatch<T = unknown>(path: string, body: unknown): Promise<T> {
  const headers = { 'Content-Type': 'application/json', Accept: 'application/json' };
  return jsonBody<T>(await failOnError(await send('PATCH', path, headers, JSON.stringify(body))));
}

export async function apiDelete<T = unknown>(path: string): Promise<T> {
  return jsonBody<T>(await failOnError(await send('DELETE', path, { Accept: 'application/json' })));
}

/**
 * Opens a server-sent-event stream (a POST of `body` as JSON when given, else a
 * GET) and yields one string per event. A failed answer rejects before the
 * first event; stopping the loop early, or the options' signal, closes the
 * stream.
 */
export async function* apiStream(
  path: string,
  body?: unknown,
  options?: ApiOptions,
): AsyncGenerator<string, void, undefined> {
  const headers: Record<string, string> = { Accept: 'text/event-stream' };
  let res: Response;
  if (body !== undefined) {
    headers['Content-Type'] = 'application/json';
    res = await send('POST', path, headers, JSON.stringify(body), options);
  } else {
    res = await send('GET', path, headers, undefined, options);
  }
  await failOnError(res);
  if (!res.body) throw new ApiError(res.status, '');
  yield* readEventStream(res.body);
}
