// Runs inside Chromium against the local service: the Research surface at the
// size of the workspace's centre, a turn started from a suggestion, its
// scripted answer streamed into the session view. The chat response's bytes
// are counted as the page reads them, so the moment the last delta arrived is
// known; a MutationObserver times the last change of the surface's DOM.
// Frames are timed with rAF. Beside it: the same stream read by an
// append-only handler (each delta appended to the text so far, nothing
// drawn), and one `renderCitedMarkdown` of the whole answer. Marks for the
// trace: "stream" spans the run; "lag" spans (in pieces) from the last delta
// to each later change of the DOM, so their sum is the lag in thread time.
import { h, render } from 'preact';
import { useRef } from 'preact/hooks';
import '../../web/styles/index.css';
import { streamChat } from '../../web/foundation/chat-stream';
import { renderCitedMarkdown } from '../../web/research/cited-markdown';
import { ResearchSurface } from '../../web/research/research-surface';
import { useRoomColumn } from '../../web/workspace/surface-room';
import { initTheme } from '../../web/workspace/theme';
import { benchHost } from '../bench-host';

const host = benchHost('position: relative; width: 1016px; height: 860px; display: flex');

/** What the chat response's reader has seen of the current run. */
const wire = { watchBytes: Infinity, read: 0, firstAt: 0, lastDeltaAt: 0 };

const realFetch = window.fetch.bind(window);
window.fetch = (async (input: RequestInfo | URL, init?: RequestInit) => {
  const res = await realFetch(input, init);
  if (!String(input instanceof Request ? input.url : input).includes('/api/desktop/chat') || !res.body) return res;
  const counted = res.body.pipeThrough(
    new TransformStream<Uint8Array, Uint8Array>({
      transform(chunk, out) {
        const now = performance.now();
        if (wire.read === 0) wire.firstAt = now;
        const before = wire.read;
        wire.read += chunk.byteLength;
        if (before < wire.watchBytes && wire.read >= wire.watchBytes) {
          wire.lastDeltaAt = now;
          performance.mark('lag-start');
        }
        out.enqueue(chunk);
      },
    }),
  );
  return new Response(counted, { status: res.status, statusText: res.statusText, headers: res.headers });
}) as typeof fetch;

/** Frame ends from rAF while it runs. */
function frameWatch() {
  const at: number[] = [];
  let on = true;
  const tick = (now: number) => {
    at.push(now);
    if (on) requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
  return () => {
    on = false;
    return at;
  };
}

/** The longest gap between frames that ended while the stream ran. */
function longestFrame(at: number[], from: number, to: number): { longest: number; over50: number; frames: number } {
  let longest = 0;
  let over50 = 0;
  let frames = 0;
  for (let i = 1; i < at.length; i++) {
    if (at[i] <= from || at[i] > to) continue;
    const gap = at[i] - at[i - 1];
    frames++;
    longest = Math.max(longest, gap);
    if (gap > 50) over50++;
  }
  return { longest, over50, frames };
}

const afterThisTask = () => new Promise<void>((r) => setTimeout(r, 0));
const nextFrame = () => new Promise<void>((r) => requestAnimationFrame(() => r()));

async function until(check: () => boolean): Promise<void> {
  while (!check()) await nextFrame();
}

function resetWire(watchBytes: number) {
  Object.assign(wire, { watchBytes, read: 0, firstAt: 0, lastDeltaAt: 0 });
}

function Centre() {
  const ref = useRef<HTMLDivElement>(null);
  useRoomColumn(ref);
  return h('div', { ref, class: 'plx-surface-area', style: 'position:relative;flex:1;min-width:0;height:100%' }, h(ResearchSurface, {}));
}

function mountSurface() {
  render(null, host);
  location.hash = '#/research';
  render(h(Centre, {}), host);
}

/**
 * One turn of the surface: "New research", the first suggestion, the
 * scripted answer streamed until the turn's follow-ups show.
 */
async function surfaceRun({ text, lastDeltaEnds }: { text: string; lastDeltaEnds: number }) {
  await until(() => !!host.querySelector('.rs-rail-new'));
  (host.querySelector('.rs-rail-new') as HTMLButtonElement).click();
  await until(() => !!host.querySelector('.rs-suggestion'));
  await nextFrame();
  resetWire(lastDeltaEnds);
  let lastChange = 0;
  let draws = 0;
  const observer = new MutationObserver((records) => {
    lastChange = performance.now();
    if (wire.lastDeltaAt) {
      performance.mark('lag-end');
      performance.mark('lag-start');
    }
    if (records.some((r) => r.type === 'childList' && (r.target as Element).classList?.contains('rs-answer'))) draws++;
  });
  observer.observe(host, { subtree: true, childList: true, attributes: true, characterData: true });
  const stop = frameWatch();
  performance.mark('stream-start');
  (host.querySelector('.rs-suggestion') as HTMLButtonElement).click();
  await until(() => !!host.querySelector('.rs-followups') && !host.querySelector('.rs-status'));
  await nextFrame();
  await nextFrame();
  performance.mark('stream-end');
  const frames = stop();
  observer.disconnect();
  // The check below renders the whole answer once more: in a task of its own,
  // after the run's end mark, so the run's longest task is not the check's.
  await afterThisTask();
  const answer = host.querySelector('.rs-answer')!;
  const oneShot = document.createElement('div');
  oneShot.innerHTML = renderCitedMarkdown(text);
  return {
    ...longestFrame(frames, wire.firstAt, wire.lastDeltaAt),
    lagMs: lastChange - wire.lastDeltaAt,
    streamMs: wire.lastDeltaAt - wire.firstAt,
    draws,
    cites: answer.querySelectorAll('button.rs-cite').length,
    matchesOneShot: answer.innerHTML === oneShot.innerHTML,
    sourcePanel: !!host.querySelector('aside.rs-sources'),
  };
}

/** The floor's handler: the same stream, each delta appended to the text so far. */
async function appendOnlyRun({ lastDeltaEnds, chars }: { lastDeltaEnds: number; chars: number }) {
  render(null, host);
  await nextFrame();
  resetWire(lastDeltaEnds);
  let joined = '';
  const stop = frameWatch();
  performance.mark('stream-start');
  await streamChat({ prompt: 'floor', research: true }, { onDelta: (d) => (joined += d) });
  const doneAt = performance.now();
  await nextFrame();
  await nextFrame();
  performance.mark('stream-end');
  const frames = stop();
  const ok = joined.length === chars;
  mountSurface();
  return { ...longestFrame(frames, wire.firstAt, wire.lastDeltaAt), lagMs: doneAt - wire.lastDeltaAt, streamMs: wire.lastDeltaAt - wire.firstAt, complete: ok };
}

/**
 * The floor of the lag: one `renderCitedMarkdown` of the whole answer, the
 * median of `times`, each one its own task between "once" marks.
 */
async function renderOnce({ text, times }: { text: string; times: number }) {
  const ms: number[] = [];
  let size = 0;
  for (let i = 0; i < times; i++) {
    await new Promise((r) => setTimeout(r, 0));
    performance.mark('once-start');
    const t = performance.now();
    size += renderCitedMarkdown(text).length;
    ms.push(performance.now() - t);
    performance.mark('once-end');
  }
  ms.sort((a, b) => a - b);
  return { ms: ms[Math.floor(ms.length / 2)], all: ms, size };
}

initTheme();
mountSurface();
Object.assign(window, { surfaceRun, appendOnlyRun, renderOnce, benchReady: true });
