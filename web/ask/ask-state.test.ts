// @vitest-environment jsdom
import { effect } from '@preact/signals';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { answerRunning, enterAsk, failedPrompt, send, stopAnswer, turns } from './ask-state';

const enc = new TextEncoder();
const ev = (o: unknown) => `data: ${JSON.stringify(o)}\n\n`;

/** Chat answers in order: each a body text, or a gate that holds the stream until opened. */
function answers(...bodies: Array<string | { held: Promise<void>; before: string }>) {
  let next = 0;
  const fetch = vi.fn(async (url: string, init: RequestInit) => {
    if (!String(url).includes('/api/desktop/chat')) return new Response('{}', { status: 200 });
    const b = bodies[next++];
    const signal = init.signal!;
    const body = new ReadableStream<Uint8Array>({
      async start(c) {
        if (typeof b === 'string') {
          c.enqueue(enc.encode(b));
          c.close();
          return;
        }
        c.enqueue(enc.encode(b.before));
        signal.addEventListener('abort', () => c.error(new DOMException('aborted', 'AbortError')));
        await b.held;
        if (!signal.aborted) c.close();
      },
    });
    return new Response(body, { status: 200 });
  });
  vi.stubGlobal('fetch', fetch);
  return fetch;
}

let leave: () => void;
beforeEach(() => {
  localStorage.clear();
  // Frames run only when the test says so.
  vi.stubGlobal('requestAnimationFrame', () => 1);
  vi.stubGlobal('cancelAnimationFrame', () => {});
  answers();
  leave = enterAsk();
});
afterEach(() => {
  leave();
  vi.unstubAllGlobals();
});

describe('send', () => {
  it('draws a streamed answer once per frame, not once per piece', async () => {
    const pieces = Array.from({ length: 60 }, (_, i) => `w${i} `);
    answers(pieces.map((d) => ev({ delta: d })).join('') + ev({ done: true }));
    const seen: string[] = [];
    const stop = effect(() => {
      const last = turns.value[turns.value.length - 1];
      if (last?.role === 'assistant') seen.push(last.text);
    });
    const answer = await send('q');
    stop();
    expect(answer).toBe(pieces.join(''));
    // No frame ran while it streamed: the text went from nothing to the whole answer.
    expect([...new Set(seen)]).toEqual(['', pieces.join('')]);
    expect(turns.value[1]).toMatchObject({ streaming: false, followups: ['Explain that more simply', 'What should I do next?'] });
  });

  it("draws the text into the turn's own signal every second frame, leaving the transcript's turns as they are", async () => {
    const frames: Array<() => void> = [];
    vi.stubGlobal('requestAnimationFrame', (cb: () => void) => frames.push(cb));
    let open!: () => void;
    const held = new Promise<void>((r) => (open = r));
    answers({ held, before: ev({ delta: 'Hello ' }) + ev({ delta: 'world' }) });
    const pending = send('q');
    await vi.waitFor(() => expect(frames).toHaveLength(1));
    const list = turns.value;
    const drawn = list[1].drawn!;
    expect([list[1].text, drawn.value]).toEqual(['', '']);
    frames.shift()!();
    expect(drawn.value).toBe('');
    frames.shift()!();
    expect([drawn.value, frames.length]).toEqual(['Hello world', 0]);
    expect(turns.value).toBe(list);
    open();
    await expect(pending).resolves.toBe('Hello world');
    expect(turns.value[1]).toMatchObject({ text: 'Hello world', streaming: false, drawn: undefined });
  });

  it("lets a stopped send close only its own turn and never clear a later send's running mark", async () => {
    let open!: () => void;
    const held = new Promise<void>((r) => (open = r));
    const fetch = answers({ held, before: ev({ delta: 'first ' }) }, ev({ delta: 'second' }) + ev({ done: true }));
    const first = send('one');
    await vi.waitFor(() => expect(fetch).toHaveBeenCalledTimes(1));
    stopAnswer();
    expect(answerRunning.value).toBe(false);
    const second = send('two');
    expect(answerRunning.value).toBe(true);
    await expect(first).resolves.toBe('first ');
    expect(answerRunning.value).toBe(true);
    await expect(second).resolves.toBe('second');
    open();
    expect(answerRunning.value).toBe(false);
    expect(failedPrompt.value).toBeNull();
    expect(turns.value.map((t) => [t.role, t.text, !!t.streaming])).toEqual([
      ['user', 'one', false], ['assistant', 'first ', false], ['user', 'two', false], ['assistant', 'second', false],
    ]);
  });

  it('changes nothing once the surface is left', async () => {
    let open!: () => void;
    const held = new Promise<void>((r) => (open = r));
    answers({ held, before: ev({ chat_id: 'c1' }) + ev({ delta: 'late' }) });
    const pending = send('q');
    await vi.waitFor(() => expect(turns.value).toHaveLength(2));
    leave();
    open();
    await pending;
    expect([turns.value, answerRunning.value, failedPrompt.value]).toEqual([[], false, null]);
    leave = enterAsk();
  });
});
