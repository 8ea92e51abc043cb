// Runs inside Chromium: the presence panel, styled and animated as in the
// workspace, answering one question with a streamed reply of N text deltas.
// The chat request is answered inside the page by a stream that hands the
// events over in network-sized chunks; frames are timed with rAF and long
// tasks observed, and the same stream is also read without the panel (the
// floor: event reading and text joining alone).
import { render } from 'preact';
import '../../web/styles/index.css';
import { streamChat } from '../../web/foundation/chat-stream';
import { PresencePanel } from '../../web/workspace/presence-panel';
import { presenceReply, presenceState, resetPresence, sendPresencePrompt } from '../../web/workspace/presence';
import { initTheme } from '../../web/workspace/theme';
import { benchHost } from '../bench-host';

benchHost('', { id: 'app' });

const EVENTS_PER_CHUNK = 20;

function sseBody(deltas: number): string {
  const words = ['the ', 'vault ', 'holds ', 'notes ', 'on ', 'Atlas, ', 'its ', 'launch ', 'plan ', 'and ', 'risks. '];
  let out = 'data: {"chat_id":"cht_bench"}\n\n';
  for (let i = 0; i < deltas; i++) out += `data: ${JSON.stringify({ delta: words[i % words.length] })}\n\n`;
  return out + 'data: {"done":true}\n\n';
}

// A task without the clamping of nested timers: one message-channel round.
const channel = new MessageChannel();
const waiting: Array<() => void> = [];
channel.port1.onmessage = () => waiting.shift()?.();
const nextTask = () => new Promise<void>((r) => {
  waiting.push(r);
  channel.port2.postMessage(0);
});

/** Answers the chat path with the stream, `EVENTS_PER_CHUNK` events per task. */
function installStream(deltas: number): void {
  const frames = sseBody(deltas).split(/(?<=\n\n)/);
  const encoder = new TextEncoder();
  const realFetch = window.fetch.bind(window);
  window.fetch = (async (input: RequestInfo | URL, init?: RequestInit) => {
    if (!String(input).includes('/api/desktop/chat')) return realFetch(input, init);
    let at = 0;
    const body = new ReadableStream<Uint8Array>({
      async pull(controller) {
        await nextTask();
        if (at >= frames.length) controller.close();
        else controller.enqueue(encoder.encode(frames.slice(at, (at += EVENTS_PER_CHUNK)).join('')));
      },
    });
    return new Response(body, { status: 200, headers: { 'Content-Type': 'text/event-stream' } });
  }) as typeof fetch;
}

function frameWatch() {
  const gaps: number[] = [];
  let last = performance.now();
  let on = true;
  const tick = (now: number) => {
    gaps.push(now - last);
    last = now;
    if (on) requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
  const long: number[] = [];
  const obs = new PerformanceObserver((list) => list.getEntries().forEach((e) => long.push(e.duration)));
  obs.observe({ type: 'longtask' });
  return () => {
    on = false;
    obs.disconnect();
    return { gaps, long };
  };
}

async function run(deltas: number) {
  installStream(deltas);
  // The floor: the same stream read and joined, nothing drawn.
  const f0 = performance.now();
  let joined = '';
  await streamChat({ prompt: 'floor' }, { onDelta: (d) => (joined += d) });
  const floorMs = performance.now() - f0;

  resetPresence();
  await new Promise((r) => setTimeout(r, 100));
  const stop = frameWatch();
  const t0 = performance.now();
  let first = 0;
  const unsub = presenceReply.subscribe((r) => {
    if (!first && r) first = performance.now() - t0;
  });
  await sendPresencePrompt('bench');
  // Until the last reply is on screen.
  await new Promise((r) => requestAnimationFrame(() => r(null)));
  const totalMs = performance.now() - t0;
  unsub();
  const { gaps, long } = stop();
  return {
    deltas,
    totalMs,
    perDeltaMs: totalMs / deltas,
    floorMs,
    floorPerDeltaMs: floorMs / deltas,
    firstTextMs: first,
    frames: gaps.length,
    longestFrameMs: Math.max(...gaps),
    framesOver50: gaps.filter((g) => g > 50).length,
    longTasks: long.length,
    longestTaskMs: long.length ? Math.max(...long) : 0,
    replyLength: presenceReply.value.length,
    joinedLength: joined.length,
    state: presenceState.value,
  };
}

localStorage.setItem('lyrvan.api.base', location.origin);
localStorage.setItem('lyrvan.tok.access', 'plx_bench');
localStorage.setItem('lyrvan.tok.expires_at', String(Date.now() + 864e5));
initTheme();
render(
  <div class="plx-shell">
    <div class="plx-bg"><div class="plx-bg-glow"><div class="plx-bg-breath" /></div></div>
    <div class="plx-mainrow">
      <div class="plx-left" />
      <PresencePanel />
    </div>
  </div>,
  document.getElementById('app')!,
);

(window as unknown as { runBench: typeof run }).runBench = run;
(window as unknown as { benchReady: boolean }).benchReady = true;
