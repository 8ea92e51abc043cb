// Transcript segments on their way to the service. Every final segment is
// posted at once, alone, under a mutation id it keeps for good. A post that
// fails for a reason that may pass (no network, the offline queue, 408, 429
// after its wait, 5xx) leaves the segment pending; pending segments are sent
// again in the order they were made, with the same id and body, after a pause
// that grows from 2 s to 30 s, at once when the browser comes back online,
// and at once when another post of the same meeting gets through. Any other
// refusal is final and logged.
//
// The pending lists live here, one per meeting, not in the capture: leaving
// the capture view or the surface keeps them, and they drain on their own.

import { computed, signal, type ReadonlySignal, type Signal } from '@preact/signals';
import { ApiError, OfflineQueuedError, RateLimitError, newMutationId } from '../foundation/api';
import { registerModuleReset } from '../foundation/module-reset';
import { appendTranscript, type TranscriptSegment } from './client';

/** How one segment is posted: the meeting, a one-segment list and the segment's mutation id. */
export type SendSegments = (meetingId: string, segments: TranscriptSegment[], mutationId: string) => Promise<unknown>;

/** Pause before the first retry; each failed round doubles it, up to the last. */
export const RETRY_FIRST_MS = 2_000;
export const RETRY_LAST_MS = 30_000;

interface Upload {
  /** Order of making, across meetings. */
  seq: number;
  segment: TranscriptSegment;
  mutationId: string;
  send: SendSegments;
}

interface MeetingUploads {
  /** Segments waiting for a retry, in the order they were made. */
  pending: Upload[];
  /** First posts not answered yet. */
  inflight: Set<Promise<void>>;
  timer: ReturnType<typeof setTimeout> | null;
  /** Pause before the next scheduled retry. */
  delayMs: number;
  round: Promise<void> | null;
  version: Signal<number>;
  view: ReadonlySignal<readonly TranscriptSegment[]>;
}

type Outcome = { kind: 'sent' } | { kind: 'final'; err: unknown } | { kind: 'retry'; waitMs: number };

const SENT: Outcome = { kind: 'sent' };

let uploads = new Map<string, MeetingUploads>();
let seq = 0;
let listening = false;

function stateOf(meetingId: string): MeetingUploads {
  let m = uploads.get(meetingId);
  if (!m) {
    const version = signal(0);
    const pending: Upload[] = [];
    m = {
      pending,
      inflight: new Set(),
      timer: null,
      delayMs: RETRY_FIRST_MS,
      round: null,
      version,
      view: computed(() => {
        void version.value;
        return pending.map((u) => u.segment);
      }),
    };
    uploads.set(meetingId, m);
  }
  return m;
}

/** A state that a module reset has replaced since the work began. */
const stale = (meetingId: string, m: MeetingUploads) => uploads.get(meetingId) !== m;

const isOffline = () => typeof navigator !== 'undefined' && navigator.onLine === false;

function classify(err: unknown): Outcome {
  if (err instanceof RateLimitError) return { kind: 'retry', waitMs: err.retryAfterMs };
  if (err instanceof OfflineQueuedError) return { kind: 'retry', waitMs: 0 };
  if (err instanceof ApiError) {
    return err.status === 408 || err.status >= 500 ? { kind: 'retry', waitMs: 0 } : { kind: 'final', err };
  }
  // No answer at all (a dropped connection, no network), or one that could not be read.
  return { kind: 'retry', waitMs: 0 };
}

async function attempt(meetingId: string, up: Upload): Promise<Outcome> {
  try {
    await up.send(meetingId, [up.segment], up.mutationId);
    return SENT;
  } catch (err) {
    return classify(err);
  }
}

function refused(err: unknown): void {
  console.warn('transcript segment refused:', err);
}

function keep(m: MeetingUploads, up: Upload): void {
  let at = m.pending.length;
  while (at > 0 && m.pending[at - 1].seq > up.seq) at--;
  m.pending.splice(at, 0, up);
  m.version.value++;
}

function drop(m: MeetingUploads, up: Upload): void {
  const at = m.pending.indexOf(up);
  if (at === -1) return;
  m.pending.splice(at, 1);
  m.version.value++;
}

function schedule(meetingId: string, m: MeetingUploads, waitMs: number): void {
  listen();
  if (m.timer !== null || m.round) return;
  const delay = Math.max(m.delayMs, waitMs);
  m.delayMs = Math.min(m.delayMs * 2, RETRY_LAST_MS);
  m.timer = setTimeout(() => {
    m.timer = null;
    void retryNow(meetingId, m);
  }, delay);
}

/** Sends the pending segments in order until one fails again; answers the wait that failure asked for. */
async function runRound(meetingId: string, m: MeetingUploads): Promise<number> {
  while (m.pending.length) {
    // Offline, a post would only be queued again: wait for the browser to come back.
    if (isOffline()) return 0;
    const up = m.pending[0];
    const outcome = await attempt(meetingId, up);
    if (stale(meetingId, m)) return 0;
    if (outcome.kind === 'retry') return outcome.waitMs;
    if (outcome.kind === 'final') refused(outcome.err);
    drop(m, up);
  }
  return 0;
}

/** One retry round now (or the one that runs), then the next pause or, with nothing left, the first one again. */
function retryNow(meetingId: string, m: MeetingUploads): Promise<void> {
  if (m.round) return m.round;
  if (m.timer !== null) {
    clearTimeout(m.timer);
    m.timer = null;
  }
  const round = runRound(meetingId, m).then((waitMs) => {
    if (stale(meetingId, m)) return;
    m.round = null;
    if (m.pending.length) {
      schedule(meetingId, m, waitMs);
    } else {
      m.delayMs = RETRY_FIRST_MS;
      unlistenWhenIdle();
    }
  });
  m.round = round;
  return round;
}

function onOnline(): void {
  for (const [meetingId, m] of uploads) if (m.pending.length) void retryNow(meetingId, m);
}

function listen(): void {
  if (listening || typeof globalThis.addEventListener !== 'function') return;
  globalThis.addEventListener('online', onOnline);
  listening = true;
}

function unlisten(): void {
  if (!listening) return;
  globalThis.removeEventListener('online', onOnline);
  listening = false;
}

function unlistenWhenIdle(): void {
  for (const m of uploads.values()) if (m.pending.length) return;
  unlisten();
}

/**
 * Posts one segment of a meeting at once; a failure that may pass keeps it
 * for a retry. Resolves when the first post has settled; never rejects.
 */
export function uploadSegment(meetingId: string, segment: TranscriptSegment, send: SendSegments = appendTranscript): Promise<void> {
  const m = stateOf(meetingId);
  const up: Upload = { seq: ++seq, segment, mutationId: newMutationId(), send };
  const settled = attempt(meetingId, up).then((outcome) => {
    if (stale(meetingId, m)) return;
    if (outcome.kind === 'sent') {
      // The service answers again: what waits need not wait any longer.
      if (m.pending.length) void retryNow(meetingId, m);
    } else if (outcome.kind === 'final') {
      refused(outcome.err);
    } else {
      keep(m, up);
      schedule(meetingId, m, outcome.waitMs);
    }
  });
  m.inflight.add(settled);
  void settled.finally(() => m.inflight.delete(settled));
  return settled;
}

/** The segments of a meeting that wait for a retry, oldest first. */
export function pendingSegments(meetingId: string): ReadonlySignal<readonly TranscriptSegment[]> {
  return stateOf(meetingId).view;
}

/**
 * Waits for the meeting's first posts, then runs one retry round at once;
 * true when nothing of the meeting is pending afterwards.
 */
export async function flushSegments(meetingId: string): Promise<boolean> {
  const m = uploads.get(meetingId);
  if (!m) return true;
  await Promise.all([...m.inflight]);
  if (stale(meetingId, m)) return true;
  if (m.pending.length) await retryNow(meetingId, m);
  return m.pending.length === 0;
}

registerModuleReset(() => {
  for (const m of uploads.values()) if (m.timer !== null) clearTimeout(m.timer);
  uploads = new Map();
  unlisten();
});
