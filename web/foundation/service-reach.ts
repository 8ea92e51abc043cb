// Whether the service answers. Every request of the API client reports here:
// a network failure or a 5xx answer puts the service out of reach, any other
// answer brings it back. While it is out of reach a probe asks again after
// growing pauses (at once when the browser comes back online or the window
// is looked at again), and once it answers, whoever showed a stand-in for a
// failed load is told to load again, so nothing needs a reload. While the
// workspace is shown and nothing has been answered for a while, the same probe
// asks once, so a claim that the service is reached is never much older than
// that; nothing is asked while the window is hidden.

import { signal } from '@preact/signals';
import { registerModuleReset } from './module-reset';

/** What the workspace says where it would otherwise claim success. */
export const UNREACHABLE_TEXT = 'The Lyrvan service cannot be reached';
/** The stand-in of a figure that could not be loaded. */
export const MISSING_FIGURE = '—';

/** The note in place of a list that could not be loaded, e.g. "your risks". */
export function couldNotLoad(what: string): string {
  return `Could not load ${what} — the Lyrvan service cannot be reached.`;
}

/** Pauses between probes while the service is out of reach; the last repeats. */
export const PROBE_DELAYS_MS: readonly number[] = [2_000, 4_000, 8_000, 15_000, 30_000];

/** How long the workspace goes without an answer before it asks the service once. */
export const FRESHNESS_MS = 30_000;

/** False from a failure that says the service is out of reach until its next answer. */
export const serviceReachable = signal(true);

const networkFailures = new WeakSet<object>();

type Probe = () => Promise<unknown>;
type BackListener = () => unknown;

let probe: Probe | null = null;
let probeTimer: ReturnType<typeof setTimeout> | null = null;
let probeRound = 0;
let probing: Promise<unknown> = Promise.resolve();
let comingBack = false;
const backListeners: BackListener[] = [];
let removeWake: (() => void) | null = null;
let lastAnswerAt = 0;
let freshTimer: ReturnType<typeof setTimeout> | null = null;
let stopFresh: (() => void) | null = null;
let freshAsking = false;

/** True for a failure that means the service could not be reached: no answer at all, or a 5xx. */
export function isUnreachableError(err: unknown): boolean {
  if (err && typeof err === 'object') {
    if (networkFailures.has(err)) return true;
    const status = (err as { status?: unknown }).status;
    if (typeof status === 'number' && status >= 500 && status <= 599) return true;
  }
  return false;
}

function isAbort(err: unknown): boolean {
  return !!err && typeof err === 'object' && (err as { name?: unknown }).name === 'AbortError';
}

/** A request that got no answer (a refused or dropped connection); an aborted one says nothing. */
export function noteNetworkFailure(err: unknown): void {
  if (isAbort(err)) return;
  if (err && typeof err === 'object') networkFailures.add(err);
  markUnreachable();
}

/** An answer's status: 5xx puts the service out of reach, anything else brings it back. */
export function noteAnswer(status: number): void {
  lastAnswerAt = Date.now();
  if (status >= 500 && status <= 599) markUnreachable();
  else markReached();
}

function markUnreachable(): void {
  if (serviceReachable.peek()) {
    serviceReachable.value = false;
    probeRound = 0;
  }
  installWake();
  if (probeTimer === null) scheduleProbe();
}

function markReached(): void {
  if (serviceReachable.peek()) return;
  serviceReachable.value = true;
  clearProbe();
  void comeBack();
}

function clearProbe(): void {
  if (probeTimer !== null) clearTimeout(probeTimer);
  probeTimer = null;
}

function scheduleProbe(): void {
  clearProbe();
  const delay = PROBE_DELAYS_MS[Math.min(probeRound, PROBE_DELAYS_MS.length - 1)];
  probeRound++;
  probeTimer = setTimeout(() => {
    probeTimer = null;
    probeNow();
  }, delay);
}

/** Asks the service now (while it is out of reach); the next probe follows the schedule. */
export function probeNow(): void {
  if (serviceReachable.peek() || !probe) return;
  const run = probe;
  probing = Promise.resolve()
    .then(run)
    .catch(() => {});
  void probing.then(() => {
    if (!serviceReachable.peek() && probeTimer === null) scheduleProbe();
  });
}

/** The request that probes the service; it reports its own answer like every request. */
export function setReachProbe(fn: Probe): void {
  probe = fn;
}

/**
 * Calls `fn` every time the service answers again after being out of reach,
 * after the probe that found it has finished; listeners run one after another
 * in the order they were added. Answers the function that stops listening.
 */
export function onServiceBack(fn: BackListener): () => void {
  backListeners.push(fn);
  return () => {
    const at = backListeners.indexOf(fn);
    if (at !== -1) backListeners.splice(at, 1);
  };
}

async function comeBack(): Promise<void> {
  if (comingBack) return;
  comingBack = true;
  try {
    await probing;
    for (const fn of [...backListeners]) {
      try {
        await fn();
      } catch {
        // One listener's failure does not keep the others from reloading.
      }
    }
  } finally {
    comingBack = false;
  }
}

function installWake(): void {
  if (removeWake || typeof window === 'undefined') return;
  const wake = () => {
    if (serviceReachable.peek()) return;
    clearProbe();
    probeNow();
  };
  const visible = () => {
    if (document.visibilityState === 'visible') wake();
  };
  window.addEventListener('online', wake);
  window.addEventListener('focus', wake);
  if (typeof document !== 'undefined') document.addEventListener('visibilitychange', visible);
  removeWake = () => {
    window.removeEventListener('online', wake);
    window.removeEventListener('focus', wake);
    if (typeof document !== 'undefined') document.removeEventListener('visibilitychange', visible);
  };
}

function isShown(): boolean {
  return typeof document === 'undefined' || document.visibilityState !== 'hidden';
}

function armFresh(delay: number): void {
  if (freshTimer !== null) clearTimeout(freshTimer);
  freshTimer = setTimeout(checkFresh, Math.max(0, delay));
}

/**
 * Asks the service once when nothing has answered for `FRESHNESS_MS` while the
 * window is shown and the service counts as reached; while it is out of reach
 * the probe's own schedule asks. A hidden window waits until it is shown.
 */
function checkFresh(): void {
  freshTimer = null;
  if (!stopFresh) return;
  const quiet = Date.now() - lastAnswerAt;
  if (quiet < FRESHNESS_MS) return armFresh(FRESHNESS_MS - quiet);
  if (!isShown()) return; // the window's next showing asks
  if (serviceReachable.peek() && probe && !freshAsking) {
    freshAsking = true;
    const run = probe;
    void Promise.resolve()
      .then(run)
      .catch(() => {})
      .finally(() => {
        freshAsking = false;
      });
  }
  armFresh(FRESHNESS_MS);
}

/**
 * Keeps the claim that the service is reached fresh while the workspace is
 * mounted (see `checkFresh`); answers the function that stops.
 */
export function keepReachFresh(): () => void {
  if (stopFresh) return stopFresh;
  lastAnswerAt = Date.now();
  const shown = () => {
    if (isShown()) checkFresh();
  };
  if (typeof document !== 'undefined') document.addEventListener('visibilitychange', shown);
  const stop = () => {
    if (stopFresh !== stop) return;
    stopFresh = null;
    if (freshTimer !== null) clearTimeout(freshTimer);
    freshTimer = null;
    if (typeof document !== 'undefined') document.removeEventListener('visibilitychange', shown);
  };
  stopFresh = stop;
  armFresh(FRESHNESS_MS);
  return stop;
}

/** Stops the probe and its wake listeners; the service counts as reachable again. */
function stopProbing(): void {
  stopFresh?.();
  freshAsking = false;
  clearProbe();
  removeWake?.();
  removeWake = null;
  serviceReachable.value = true;
  probeRound = 0;
  probing = Promise.resolve();
  comingBack = false;
}
registerModuleReset(stopProbing);

/** Tests: back to a reachable service with no probe, schedule or listener. */
export function resetServiceReach(): void {
  stopProbing();
  backListeners.length = 0;
  probe = null;
}
