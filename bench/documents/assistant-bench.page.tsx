// Runs inside Chromium against the local service: one question to the
// wizard's assistant whose answer streams into its mounted panel, and the
// floor: the same stream read by streamChat with empty handlers. Frames are
// timed with rAF; the spans are marked for the main thread's busy time.
import { render } from 'preact';
import '../../web/styles/index.css';
import { benchHost } from '../bench-host';

// Loaded after the storage points the page at the service: the client reads
// its base address when it loads.
let panelModule: typeof import('../../web/documents/assistant-panel');
let stateModule: typeof import('../../web/documents/assistant-state');
let chatModule: typeof import('../../web/foundation/chat-stream');

const host = benchHost('width:940px;height:860px;overflow:auto;padding:20px;box-sizing:border-box');

interface Target {
  base: string;
  org: string;
  token: string;
}

async function setup({ base, org, token }: Target): Promise<void> {
  localStorage.clear();
  localStorage.setItem('lyrvan.api.base', base);
  localStorage.setItem('lyrvan.tok.access', token);
  localStorage.setItem('lyrvan.tok.expires_at', String(Date.now() + 864e5));
  localStorage.setItem('lyrvan.active.org', org);
  panelModule = await import('../../web/documents/assistant-panel');
  stateModule = await import('../../web/documents/assistant-state');
  chatModule = await import('../../web/foundation/chat-stream');
  (await import('../../web/workspace/theme')).initTheme();
}

/** Frame lengths from rAF while the run goes. */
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
  return () => {
    on = false;
    return gaps;
  };
}

const nextFrame = () => new Promise((r) => requestAnimationFrame(() => r(null)));

async function floor() {
  const stop = frameWatch();
  performance.mark('floor-start');
  const t0 = performance.now();
  const answer = await chatModule.streamChat({ prompt: 'bench' }, {});
  const wallMs = performance.now() - t0;
  performance.mark('floor-end');
  const gaps = stop();
  return { wallMs, longestFrameMs: Math.max(...gaps), chars: answer.length };
}

async function panel() {
  render(null, host);
  const ai = stateModule.createAssistant({ place: () => {}, onToast: () => {} });
  const { AssistantPanel } = panelModule;
  render(<AssistantPanel ai={ai} k="std" />, host);
  await nextFrame();
  let renders = 0;
  const stopCount = ai.thread.std.subscribe(() => void renders++);
  const stop = frameWatch();
  performance.mark('panel-start');
  const t0 = performance.now();
  await ai.askAssistant('std', 'bench');
  // The finished answer is drawn in the next frame.
  await nextFrame();
  const wallMs = performance.now() - t0;
  performance.mark('panel-end');
  const gaps = stop();
  stopCount();
  const shown = host.querySelector('.doc-ai-turn.is-assistant .doc-ai-text')?.textContent ?? '';
  ai.close();
  return { wallMs, longestFrameMs: Math.max(...gaps), renders, frames: gaps.length, chars: shown.length, text: ai.thread.std.value[1]?.text.length ?? 0 };
}

Object.assign(window, { benches: { setup, floor, panel }, benchReady: true });

export {};
