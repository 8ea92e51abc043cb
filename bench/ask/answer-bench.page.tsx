// Runs inside Chromium: the Ask surface, styled as in the workspace, answering
// one prompt with a streamed answer of N deltas 5 ms apart (about 20
// characters each, six code blocks per 40 KB, half of them without a
// language, so they are auto-detected). Frames are timed with rAF, renders
// counted as the texts drawn into the answer. The floors: the same
// stream read and appended without rendering, and one render of the final
// text.
import { render } from 'preact';
import '../../web/styles/index.css';
import { renderMarkdown } from '../../web/foundation/markdown';
import { streamAsk } from '../../web/ask/ask-stream';
import { AskSurface } from '../../web/ask/ask-surface';
import { answerRunning, send, turns } from '../../web/ask/ask-state';
import { initTheme } from '../../web/workspace/theme';
import { benchHost } from '../bench-host';

const app = benchHost('', { id: 'app' });

const GAP_MS = 5;

const CODE = [
  ['ts', 'export function rollout(order: string[]): Map<string, number> {\n  const at = new Map<string, number>();\n  order.forEach((client, i) => at.set(client, i * 14));\n  return at;\n}'],
  ['', 'SELECT project, count(*) AS open_tasks\nFROM plan_items\nWHERE status <> \'done\'\nGROUP BY project\nORDER BY open_tasks DESC;'],
  ['python', 'def due_this_week(tasks, today):\n    return [t for t in tasks if 0 <= (t.due - today).days < 7]'],
  ['', '{\n  "launch": "2026-04-01",\n  "clients": ["web", "desktop"],\n  "owners": {"web": "Mira", "desktop": "Jon"}\n}'],
  ['bash', 'for f in notes/atlas/*.md; do\n  grep -c "decision" "$f"\ndone'],
  ['', 'fn main() {\n    let weeks = 2;\n    println!("desktop follows in {} weeks", weeks);\n}'],
];

/** About `kb` kilobytes of answer markdown with six code blocks per 40 KB. */
export function answerText(kb: number): string {
  const parts: string[] = [];
  let size = 0;
  let block = 0;
  let para = 0;
  const perCode = 40_000 / 6;
  let nextCode = perCode / 2;
  while (size < kb * 1000) {
    let piece: string;
    if (size >= nextCode) {
      const [lang, code] = CODE[block++ % CODE.length];
      piece = '```' + lang + '\n' + code + '\n```\n\n';
      nextCode += perCode;
    } else if (para % 5 === 4) {
      piece = `- **Step ${para}**: confirm the owner and the date with the team\n- check the risks in \`risks/atlas.md\`\n- write it down in the plan\n\n`;
    } else {
      piece = `Paragraph ${para}: the kickoff decided to launch the web client first, and the desktop client follows two weeks later; the pricing stays at the pilot level for the first quarter. See [the note](https://example.com/n${para}).\n\n`;
    }
    para++;
    parts.push(piece);
    size += piece.length;
  }
  return parts.join('');
}

function sseEvents(text: string, deltas: number): string[] {
  const size = Math.ceil(text.length / deltas);
  const out = ['data: {"chat_id":"cht_bench"}\n\n'];
  for (let at = 0; at < text.length; at += size) out.push(`data: ${JSON.stringify({ delta: text.slice(at, at + size) })}\n\n`);
  out.push('data: {"done":true}\n\n');
  return out;
}

/** When the stream's last event went out (performance.now()). */
let lastEventAt = 0;

function installService(events: string[]): void {
  const encoder = new TextEncoder();
  window.fetch = (async (input: RequestInfo | URL) => {
    const url = String(input);
    if (url.includes('/llm-registry')) return Response.json({ llms: [{ id: 'pallix-large', name: 'Pallix Large', provider: 'anthropic', default: true }] });
    if (url.includes('/projects')) return Response.json({ projects: [] });
    if (!url.includes('/api/desktop/chat')) return new Response('{}', { status: 404 });
    let at = 0;
    const body = new ReadableStream<Uint8Array>({
      async pull(controller) {
        if (at > 0) await new Promise((r) => setTimeout(r, GAP_MS));
        if (at >= events.length) return controller.close();
        if (at === events.length - 1) {
          lastEventAt = performance.now();
          performance.mark('ask-bench-last-event');
        }
        controller.enqueue(encoder.encode(events[at++]));
      },
    });
    return new Response(body, { status: 200, headers: { 'Content-Type': 'text/event-stream' } });
  }) as typeof fetch;
}

/** Frame lengths from rAF, each with the time the frame ended. */
function frameWatch() {
  const frames: Array<{ gap: number; at: number }> = [];
  let last = performance.now();
  let on = true;
  const tick = (now: number) => {
    frames.push({ gap: now - last, at: now });
    last = now;
    if (on) requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
  return () => {
    on = false;
    return frames;
  };
}

const nextFrame = () => new Promise((r) => requestAnimationFrame(() => r(null)));

/** The floor: the same stream read and joined, nothing drawn. */
async function floor(kb: number, deltas: number) {
  const text = answerText(kb);
  installService(sseEvents(text, deltas));
  let joined = '';
  const stop = frameWatch();
  const t0 = performance.now();
  await streamAsk({ prompt: 'floor' }, { onDelta: (d) => (joined += d) });
  const r0 = performance.now();
  const gaps = stop().map((f) => f.gap);
  const html = renderMarkdown(text);
  const renderOnceMs = performance.now() - r0;
  // Frames of the floor show what the machine alone costs a frame (other load, timers).
  return { wallMs: r0 - t0, renderOnceMs, longestFrameMs: Math.max(...gaps), framesOver50: gaps.filter((g) => g > 50).length, joined: joined.length === text.length, htmlLength: html.length };
}

/** The Ask surface answering the same stream. */
async function surface(kb: number, deltas: number) {
  const text = answerText(kb);
  installService(sseEvents(text, deltas));
  const host = app;
  render(null, host);
  render(
    <div class="plx-surface-area" style="position:relative;width:1012px;height:800px">
      <AskSurface />
    </div>,
    host,
  );
  await new Promise((r) => setTimeout(r, 200));
  // A render is a new text drawn into the answer: the streaming turn's drawn
  // text changes once per drawing at most, and the final text is one more.
  let renders = 0;
  let drawn = '';
  let watched: unknown = null;
  let unwatch = () => {};
  const count = (text: string) => {
    if (text === drawn) return;
    drawn = text;
    renders++;
  };
  const unsubscribe = turns.subscribe((list) => {
    const last = list[list.length - 1];
    if (last?.role !== 'assistant') return;
    if (last.drawn && last.drawn !== watched) {
      unwatch();
      watched = last.drawn;
      unwatch = last.drawn.subscribe(count);
    }
    if (!last.streaming) count(last.text);
  });
  const stop = frameWatch();
  const t0 = performance.now();
  const answer = await send('bench');
  // The whole render of the final text lands in the next frame.
  await nextFrame();
  await nextFrame();
  const wallMs = performance.now() - t0;
  const frames = stop();
  unsubscribe();
  unwatch();
  const html = document.querySelector('.ask-answer')!.innerHTML;
  // Frames that ended before the last event are the streaming ones; the rest
  // hold the one whole render of the final text.
  const streaming = frames.filter((f) => f.at <= lastEventAt).map((f) => f.gap);
  const end = frames.filter((f) => f.at > lastEventAt).map((f) => f.gap);
  return {
    wallMs,
    renders,
    frames: frames.length,
    longestFrameMs: Math.max(...streaming),
    framesOver50: streaming.filter((g) => g > 50).length,
    endFrameMs: Math.max(0, ...end),
    matchesOneRender: html === renderMarkdown(text),
    complete: answer === text && !answerRunning.value,
    chars: text.length,
  };
}

localStorage.setItem('lyrvan.tok.access', 'plx_bench');
localStorage.setItem('lyrvan.tok.expires_at', String(Date.now() + 864e5));
initTheme();

Object.assign(window, { benchFloor: floor, benchSurface: surface, benchReady: true });
