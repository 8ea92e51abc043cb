// Live capture's transcript uploads against the local service, which runs in
// a process of its own so its work is not counted here.
//
//   npx vite-node bench/meetings/uploads.bench.ts
//
// 1. A simulated 3-hour capture: 5,000 final segments through `SpeechCapture`
//    (the page's recogniser wrapper over a fake recognition interface, a fake
//    clock and fake timers), with 10 running results a second, each segment
//    posted by the upload path. The figure is main-thread time (event-loop
//    busy time) per segment, next to the floor: bare `apiPost` calls of the
//    same bodies with fresh ids, timed in the same run. Target: at most 1.2
//    times the floor.
// 2. Draining 1,000 and 2,000 pending segments after an outage (the service
//    refused every connection while they were made): the time `flushSegments`
//    takes, next to the floor of as many bare sequential posts. Target: at
//    most 1.2 times the floor, and the 2,000 drain at most 2.2 times the
//    1,000 drain.
// Missed targets are printed, not fatal; a segment the service does not hold
// exactly once ends the run with status 1.

import { spawn } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import { performance } from 'node:perf_hooks';
import { installLocalStorage } from '../node-storage';

const SEGMENTS = 5_000;
const CAPTURE_MS = 3 * 3600 * 1000;
const PARTIALS_PER_S = 10;
const ROUNDS = 3;
const TOKEN = 'plx_local_sample_token_mira';

// The local service, in its own process.
const child = spawn(process.execPath, ['tests/fake-service/main.mjs', '--port', '0'], { stdio: ['ignore', 'pipe', 'inherit'] });
const serviceUrl = await new Promise<string>((resolve, reject) => {
  let out = '';
  child.stdout!.on('data', (b: Buffer) => {
    out += b.toString();
    const m = /local service at (http:\/\/\S+)/.exec(out);
    if (m) resolve(m[1]);
  });
  child.once('exit', (code) => reject(new Error(`the local service ended (${code})`)));
});
const control = (method: string, path: string, body?: unknown) =>
  fetch(serviceUrl + path, { method, headers: { 'Content-Type': 'application/json' }, body: body === undefined ? undefined : JSON.stringify(body) });

// The page's surroundings, before its modules load.
installLocalStorage({
  'lyrvan.api.base': serviceUrl,
  'lyrvan.tok.access': TOKEN,
  'lyrvan.tok.expires_at': String(Date.now() + 864e5),
  'lyrvan.active.org': 'org_northwind',
});
const g = globalThis as unknown as Record<string, unknown>;
g.location = { hostname: 'localhost', hash: '', href: 'http://localhost/' };

// The recognition interface: the bench hands each run its results and its end.
interface Run {
  onresult: ((e: unknown) => void) | null;
  onend: (() => void) | null;
}
let current: Run | null = null;
g.SpeechRecognition = class {
  lang = '';
  interimResults = false;
  continuous = false;
  maxAlternatives = 1;
  onresult: ((e: unknown) => void) | null = null;
  onerror: ((e: unknown) => void) | null = null;
  onend: (() => void) | null = null;
  start() {
    current = this;
  }
  stop() {}
  abort() {}
};
const result = (text: string, isFinal: boolean) => ({ resultIndex: 0, results: [Object.assign([{ transcript: text }], { isFinal })] });

const { apiPost, newMutationId } = await import('../../web/foundation/api');
const { endpoints } = await import('../../web/foundation/endpoints');
const { appendTranscript } = await import('../../web/meetings/client');
const { RESTART_DELAY_MS: RESTART_MS, SpeechCapture } = await import('../../web/meetings/capture-engine');
const { flushSegments, pendingSegments, uploadSegment } = await import('../../web/meetings/transcript-uploads');

/** A clock and timers the bench moves by hand. */
class FakeTime {
  now = Date.UTC(2026, 2, 2, 9, 0, 0);
  private timers = new Map<number, { at: number; every: number; fn: () => void }>();
  private next = 1;
  set = (fn: () => void, ms: number, every = 0) => {
    const id = this.next++;
    this.timers.set(id, { at: this.now + ms, every, fn });
    return id as unknown as ReturnType<typeof setTimeout>;
  };
  clear = (id: ReturnType<typeof setTimeout>) => void this.timers.delete(id as unknown as number);
  advance(ms: number) {
    const end = this.now + ms;
    for (;;) {
      let due: [number, { at: number; every: number; fn: () => void }] | null = null;
      for (const e of this.timers) if (e[1].at <= end && (!due || e[1].at < due[1].at)) due = e;
      if (!due) break;
      const [id, t] = due;
      this.now = t.at;
      if (t.every) t.at += t.every;
      else this.timers.delete(id);
      t.fn();
    }
    this.now = end;
  }
}

const median = (xs: number[]) => [...xs].sort((a, b) => a - b)[xs.length >> 1];
const busyMs = async (work: () => Promise<void>) => {
  const start = performance.eventLoopUtilization();
  const t = performance.now();
  await work();
  const elu = performance.eventLoopUtilization(start);
  return { busy: elu.active, wall: performance.now() - t };
};

const line = (i: number) => `Segment ${i}: the launch moves to Friday and Ana sends the deck before the review.`;
const body = (i: number) => ({ segments: [{ speaker: i % 3 ? 'Me' : 'Them', text: line(i), ts: i * 2_160 }] });

/**
 * A new meeting for each measured piece, with the service's request log
 * emptied, so what the service keeps from earlier pieces does not slow later ones.
 */
async function freshMeeting(): Promise<string> {
  await control('DELETE', '/__control/log');
  const created = await apiPost<{ id: string }>(endpoints.meetings, { title: 'Bench', template: 'default', source: 'desktop-inperson' }, newMutationId());
  return created.id;
}

async function storedCount(meeting: string, text: string): Promise<number> {
  const res = await fetch(`${serviceUrl}${endpoints.meeting(meeting)}`, { headers: { Authorization: `Bearer ${TOKEN}` } });
  const detail = (await res.json()) as { transcript: string };
  return detail.transcript.split('\n').filter((l) => l.endsWith(text)).length;
}

/** The floor: bare sequential posts of the capture's bodies. */
async function barePosts(meeting: string, n: number, tag: string): Promise<void> {
  for (let i = 0; i < n; i++) {
    const b = body(i);
    b.segments[0].text = `${tag} ${b.segments[0].text}`;
    await apiPost(endpoints.meetingTranscript(meeting), b, newMutationId());
  }
}

/** 5,000 segments through the engine: running results between them, each run ended, restarted 300 ms later. */
async function capture(meeting: string, tag: string): Promise<void> {
  const time = new FakeTime();
  let posting: Promise<unknown> = Promise.resolve();
  const cap = new SpeechCapture(meeting, {}, {
    now: () => time.now,
    setTimeout: (fn, ms) => time.set(fn, ms),
    clearTimeout: time.clear,
    setInterval: (fn, ms) => time.set(fn, ms, ms),
    clearInterval: time.clear,
    appendTranscript: (id, segments, mutationId) => (posting = appendTranscript(id, segments, mutationId)),
  });
  const gap = CAPTURE_MS / SEGMENTS;
  const partials = Math.round((gap / 1000) * PARTIALS_PER_S);
  const step = (gap - RESTART_MS) / (partials + 1);
  cap.start();
  for (let i = 0; i < SEGMENTS; i++) {
    const text = `${tag} ${line(i)}`;
    const words = text.split(' ');
    for (let p = 1; p <= partials; p++) {
      time.advance(step);
      current!.onresult!(result(words.slice(0, Math.ceil((words.length * p) / (partials + 1))).join(' '), false));
    }
    time.advance(step);
    cap.setSpeaker(i % 3 ? 'Me' : 'Them');
    current!.onresult!(result(text, true));
    current!.onend!();
    // A real capture posts one segment every two seconds; wait for each answer as the service gives it.
    await posting;
    // The next run starts after the restart delay.
    time.advance(RESTART_MS);
  }
  cap.stop();
  if (pendingSegments(meeting).value.length) throw new Error('segments left pending after the capture');
}

/** N segments made while the service refuses every connection, then drained once it is back. */
async function drain(meeting: string, n: number, tag: string): Promise<number> {
  await control('POST', '/__control/switches', { refuseConnections: true });
  await Promise.all(Array.from({ length: n }, (_, i) => uploadSegment(meeting, { speaker: 'Me', text: `${tag} ${line(i)}`, ts: i })));
  await control('DELETE', '/__control/switches');
  await control('DELETE', '/__control/log');
  if (pendingSegments(meeting).value.length !== n) throw new Error(`expected ${n} pending, saw ${pendingSegments(meeting).value.length}`);
  const t = performance.now();
  const done = await flushSegments(meeting);
  const ms = performance.now() - t;
  if (!done) throw new Error('the drain left segments pending');
  return ms;
}

let failed = false;
async function heldOnce(meeting: string, tag: string, index: number): Promise<void> {
  const count = await storedCount(meeting, `${tag} ${line(index)}`);
  if (count !== 1) {
    console.error(`the service holds "${tag} … ${index}" ${count} times`);
    failed = true;
  }
}

try {
  // Warm-up: connections, JIT.
  await barePosts(await freshMeeting(), 300, 'warm');
  const floorPer: number[] = [];
  const enginePer: number[] = [];
  for (let r = 0; r < ROUNDS; r++) {
    const floorMeeting = await freshMeeting();
    floorPer.push((await busyMs(() => barePosts(floorMeeting, SEGMENTS, `floor${r}`))).busy / SEGMENTS);
    const captured = await freshMeeting();
    enginePer.push((await busyMs(() => capture(captured, `cap${r}`))).busy / SEGMENTS);
    await heldOnce(captured, `cap${r}`, 0);
    await heldOnce(captured, `cap${r}`, SEGMENTS - 1);
  }
  const floorUs = median(floorPer) * 1000;
  const engineUs = median(enginePer) * 1000;
  const captureRatio = engineUs / floorUs;

  const drains: Record<number, { floorMs: number[]; drainMs: number[] }> = { 1000: { floorMs: [], drainMs: [] }, 2000: { floorMs: [], drainMs: [] } };
  for (let r = 0; r < ROUNDS; r++) {
    for (const n of [1_000, 2_000]) {
      const floorMeeting = await freshMeeting();
      const f = performance.now();
      await barePosts(floorMeeting, n, `dfloor${n}-${r}`);
      drains[n].floorMs.push(performance.now() - f);
      const drained = await freshMeeting();
      drains[n].drainMs.push(await drain(drained, n, `drain${n}-${r}`));
      await heldOnce(drained, `drain${n}-${r}`, 0);
      await heldOnce(drained, `drain${n}-${r}`, n - 1);
    }
  }
  const d = (n: number) => ({ n, floorMs: median(drains[n].floorMs), drainMs: median(drains[n].drainMs), ratio: median(drains[n].drainMs) / median(drains[n].floorMs) });
  const d1 = d(1_000);
  const d2 = d(2_000);
  const growth = d2.drainMs / d1.drainMs;

  const pass = (ok: boolean) => (ok ? 'PASS' : 'MISS');
  console.log(`3-hour capture, ${SEGMENTS} segments, ${PARTIALS_PER_S} running results a second (main-thread time per segment)`);
  console.log(`  floor: bare apiPost            ${floorUs.toFixed(1).padStart(8)} µs`);
  console.log(`  engine + upload                ${engineUs.toFixed(1).padStart(8)} µs   ${captureRatio.toFixed(2)}x floor (target <= 1.2x) ${pass(captureRatio <= 1.2)}`);
  for (const x of [d1, d2]) {
    console.log(`drain of ${x.n} pending: ${x.drainMs.toFixed(0).padStart(6)} ms, floor ${x.floorMs.toFixed(0).padStart(6)} ms   ${x.ratio.toFixed(2)}x (target <= 1.2x) ${pass(x.ratio <= 1.2)}`);
  }
  console.log(`2,000 drain / 1,000 drain: ${growth.toFixed(2)}x (target <= 2.2x) ${pass(growth <= 2.2)}`);
  mkdirSync('bench/results', { recursive: true });
  writeFileSync(
    'bench/results/meetings-uploads.json',
    JSON.stringify({ capture: { segments: SEGMENTS, floorUs, engineUs, ratio: captureRatio, target: 1.2 }, drains: [d1, d2], growth, growthTarget: 2.2 }, null, 2),
  );
} finally {
  child.kill('SIGTERM');
}
if (failed) process.exit(1);
