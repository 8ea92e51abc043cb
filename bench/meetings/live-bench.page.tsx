// Runs inside Chromium under Playwright's clock: the live capture view over a
// three-hour meeting. The capture engine is the real one; only what it hears
// is made up: a recogniser that keeps running and, every 100 ms of the
// clock, reports the growing text of the current line as a partial, and
// closes the line every 2.16 s (5,000 lines in three hours). Between the
// stretches the bench measures it may report the lines alone (`pace`): each
// timer the clock fires costs real time, and the partials of three hours
// would be a hundred thousand of them. The microphone
// and system audio are silent streams; the level the view shows is a wave.
// Each partial and each final is marked from the recogniser's report until
// renders, effects, style and layout are done (`mark`).
import { render } from 'preact';
import '../../web/styles/index.css';
import type { RecognitionHandlers } from '../../web/foundation/speech';
import { AudioCapture, type Recognizer } from '../../web/meetings/capture-engine';
import { CaptureView } from '../../web/meetings/capture-view';
import { parseTranscript } from '../../web/meetings/insights';
import { benchHost } from '../bench-host';
import { transcript } from './transcript-fixture';

const SEGMENTS = 5_000;
const SEGMENT_MS = (3 * 3_600_000) / SEGMENTS;
const PARTIAL_MS = 100;
const lines = parseTranscript(transcript(SEGMENTS, 50)).map((s) => s.text);

window.fetch = async (input: RequestInfo | URL, init?: RequestInit) => {
  const path = String(input).split('?')[0];
  const body = init?.method === 'POST' && path.endsWith('/meetings') ? { id: 'live-bench' } : {};
  return new Response(JSON.stringify(body), { status: 200, headers: { 'Content-Type': 'application/json' } });
};

let hearing: RecognitionHandlers | null = null;
const recognizer: Recognizer = {
  start(handlers) {
    hearing = handlers;
    return true;
  },
  abort() {
    hearing = null;
  },
};

const audio = new AudioContext();
const silence = () => audio.createMediaStreamDestination().stream;
const media = { getUserMedia: async () => silence(), getDisplayMedia: async () => silence() };

class BenchCapture extends AudioCapture {
  override level(): number {
    return 0.3 + 0.25 * Math.sin(Date.now() / 700);
  }
}

const host = benchHost('position: fixed; inset: 0; display: flex; flex-direction: column');
async function settled(): Promise<void> {
  for (let i = 0; i < 6; i++) await Promise.resolve();
  void document.body.offsetHeight;
}

/** A real task later: the clock's timers do not move meanwhile. */
const nextTask = () =>
  new Promise<void>((resolve) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => resolve();
    channel.port2.postMessage(0);
  });

/**
 * A mark in the trace. Under Playwright's clock `performance` is a stand-in
 * whose marks go nowhere; a console timer's start is traced as it is.
 */
function mark(name: string): void {
  console.time(name);
  console.timeEnd(name);
}

let startedAt = 0;
let said = 0;
let uploads = 0;

/** One report of the recogniser: the line's next partial, or the line itself once its time is up. */
async function hear(): Promise<void> {
  const h = hearing;
  if (!h || said >= SEGMENTS) return;
  const t = Date.now() - startedAt;
  if (t >= (said + 1) * SEGMENT_MS) {
    mark('final-start');
    h.onFinal?.(lines[said++]);
    await settled();
    mark('final-end');
    return;
  }
  const words = lines[said].split(' ');
  const heard = Math.max(1, Math.ceil((words.length * (t - said * SEGMENT_MS)) / SEGMENT_MS));
  mark('partial-start');
  h.onPartial?.(words.slice(0, heard).join(' '));
  await settled();
  mark('partial-end');
}

/** Shows the view and starts the capture; answers once it is live (the clock stands still meanwhile). */
async function startLive(): Promise<boolean> {
  const deps = {
    mediaDevices: media,
    createRecognizer: () => recognizer,
    hasSpeechRecognition: () => true,
    isNativeApp: () => false,
    appendTranscript: async () => void uploads++,
  };
  render(
    <CaptureView
      start={{ title: 'Three-hour planning', source: 'dual', template: 'default' }}
      onDone={() => {}}
      onCancel={() => {}}
      makeCapture={() => new BenchCapture(deps)}
    />,
    host,
  );
  for (let i = 0; i < 5_000 && !(host.querySelector('.mc-live') && hearing); i++) await nextTask();
  if (!host.querySelector('.mc-live') || !hearing) return false;
  startedAt = Date.now();
  pace('partials');
  return true;
}

let pacer: ReturnType<typeof setTimeout> | null = null;
let pacing: 'partials' | 'lines' = 'partials';

/** Reports partials and lines, or from now on each line alone when its time is up. */
function pace(mode: 'partials' | 'lines'): void {
  if (pacer !== null) (pacing === 'partials' ? clearInterval : clearTimeout)(pacer);
  pacing = mode;
  if (mode === 'partials') {
    pacer = setInterval(() => void hear(), PARTIAL_MS);
    return;
  }
  const next = () => {
    if (said >= SEGMENTS) return;
    pacer = setTimeout(() => void hear().then(() => pacing === 'lines' && next()), Math.max(0, startedAt + (said + 1) * SEGMENT_MS - Date.now()));
  };
  next();
}

const state = () => ({
  said,
  uploads,
  drawn: host.querySelectorAll('.mc-seg').length,
  // The transcript draws only the lines near the view; the newest is drawn while the view follows the end.
  lines: Number([...host.querySelectorAll('.mc-seg')].at(-1)?.getAttribute('data-row') ?? -1) + 1,
  clock: host.querySelector('.mc-clock')?.textContent ?? '',
  status: host.querySelector('.mc-status-label')?.textContent ?? '',
});

Object.assign(window, { startLive, state, mark, pace, SEGMENT_MS, benchReady: true });
