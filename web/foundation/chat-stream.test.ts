import { afterEach, describe, expect, it, vi } from 'vitest';
import { CHAT_APOLOGY, streamChat, type ChatStreamHandlers } from './chat-stream';

// A scripted answer: frames in order, optionally a break after them.
function respond(status: number, frames: string[] = [], breakAfter = false) {
  const enc = new TextEncoder();
  let next = 0;
  const body = new ReadableStream<Uint8Array>({
    pull(c) {
      if (next < frames.length) c.enqueue(enc.encode(frames[next++]));
      else if (breakAfter) c.error(new TypeError('network connection was lost'));
      else c.close();
    },
  });
  const fetch = vi.fn(async (_url: string, _init: RequestInit) => new Response(status === 200 ? body : 'boom', { status }));
  vi.stubGlobal('fetch', fetch);
  return fetch;
}
const ev = (o: unknown) => `data: ${JSON.stringify(o)}\n\n`;

function recorder() {
  const calls: unknown[][] = [];
  const rec = (name: string) => (...args: unknown[]) => {
    calls.push([name, ...args]);
  };
  const handlers: Required<ChatStreamHandlers> = {
    onChatId: rec('chatId'), onToolCall: rec('toolCall'), onToolResult: rec('toolResult'), onThought: rec('thought'),
    onAction: rec('action'), onDelta: rec('delta'), onCitations: rec('citations'), onDone: rec('done'),
  };
  return { calls, handlers };
}

afterEach(() => vi.unstubAllGlobals());

describe('streamChat', () => {
  it('posts only the fields that are set, as JSON, asking for an event stream', async () => {
    const fetch = respond(200, [ev({ done: true })]);
    await streamChat({ prompt: "What's due today?" });
    const [url, init] = fetch.mock.calls[0];
    expect(url).toMatch(/\/api\/desktop\/chat$/);
    expect(init.method).toBe('POST');
    expect(init.body).toBe('{"prompt":"What\'s due today?"}');
    expect((init.headers as Record<string, string>)['Accept']).toBe('text/event-stream');
    await streamChat({ prompt: 'x', chat_id: '' });
    expect(fetch.mock.calls[1][1].body).toBe('{"prompt":"x","chat_id":""}');
  });

  it.each([
    {
      name: 'chat id then text, in one event',
      frames: [ev({ chat_id: 'c1', delta: 'Hi' }), ev({ done: true })],
      calls: [['chatId', 'c1'], ['delta', 'Hi'], ['done']],
      answer: 'Hi',
    },
    {
      name: 'a tool call with a delta delivers the call only',
      frames: [ev({ kind: 'tool_call', tool: 'search', summary: 'Searching', delta: 'lost', detail: { q: 1 } }), ev({ kind: 'tool_result', tool: 'search', count: 3 })],
      calls: [['toolCall', 'search', 'Searching'], ['toolResult', 'search', 3]],
      answer: '',
    },
    {
      name: 'text, citations and done in one event: text, then done, then nothing more',
      frames: [ev({ delta: 'A', citations: [{ path: 'x.md' }], done: true }), ev({ delta: 'never' })],
      calls: [['delta', 'A'], ['done']],
      answer: 'A',
    },
    {
      name: 'thoughts, actions and citations',
      frames: [
        ev({ kind: 'thought' }), ev({ kind: 'thought', text: 'Checking the plan' }),
        ev({ kind: 'action', action: 'open_ids', surface: 'plan', extra: 1 }),
        ev({ citations: [{ source: 'notes/a.md', page: 2 }] }), ev({ chat_id: '', delta: '' }),
      ],
      calls: [
        ['thought', ''], ['thought', 'Checking the plan'],
        ['action', { action: 'open_ids', surface: 'plan', intent: undefined, title: undefined }],
        ['citations', [{ source: 'notes/a.md', page: 2 }]], ['delta', ''],
      ],
      answer: '',
    },
    {
      name: 'unparsable events are skipped',
      frames: ['data: {not json\n\n', 'data: [1,2]\n\n', ev({ delta: 'ok' }), 'event: ping\n\n', ev({ done: true })],
      calls: [['delta', 'ok'], ['done']],
      answer: 'ok',
    },
    {
      name: 'an end without done resolves with the text and never calls onDone',
      frames: [ev({ delta: 'par' }), ev({ delta: 'tial' }), 'data: {"delta":"cut"}'],
      calls: [['delta', 'par'], ['delta', 'tial']],
      answer: 'partial',
    },
  ])('$name', async ({ frames, calls, answer }) => {
    respond(200, frames);
    const r = recorder();
    expect(await streamChat({ prompt: 'q' }, r.handlers)).toBe(answer);
    expect(r.calls).toEqual(calls);
  });

  it.each([401, 500])('a %i before any text gives the apology, one onDelta and one onDone', async (status) => {
    respond(status);
    const r = recorder();
    expect(await streamChat({ prompt: 'q' }, r.handlers)).toBe(CHAT_APOLOGY);
    expect(r.calls).toEqual([['delta', CHAT_APOLOGY], ['done']]);
  });

  it('a network failure gives the apology', async () => {
    vi.stubGlobal('fetch', vi.fn(async () => {
      throw new TypeError('Failed to fetch');
    }));
    const r = recorder();
    expect(await streamChat({ prompt: 'q' }, r.handlers)).toBe(CHAT_APOLOGY);
    expect(r.calls).toEqual([['delta', CHAT_APOLOGY], ['done']]);
  });

  it('a break after some text keeps the text, without apology, and calls onDone', async () => {
    respond(200, [ev({ delta: 'Half an ' }), ev({ delta: 'answer' })], true);
    const r = recorder();
    expect(await streamChat({ prompt: 'q' }, r.handlers)).toBe('Half an answer');
    expect(r.calls).toEqual([['delta', 'Half an '], ['delta', 'answer'], ['done']]);
  });

  it('a throwing callback ends the stream like a failure', async () => {
    respond(200, [ev({ kind: 'thought', text: 't' }), ev({ delta: 'never' })]);
    const onDone = vi.fn();
    const onDelta = vi.fn();
    const answer = await streamChat({ prompt: 'q' }, { onThought: () => { throw new Error('view gone'); }, onDelta, onDone });
    expect(answer).toBe(CHAT_APOLOGY);
    expect(onDelta.mock.calls).toEqual([[CHAT_APOLOGY]]);
    expect(onDone).toHaveBeenCalledTimes(1);
  });

  it('a throwing onDone does not reject and runs once', async () => {
    respond(200, [ev({ delta: 'All set.' }), ev({ done: true })]);
    const onDone = vi.fn(() => {
      throw new Error('late');
    });
    await expect(streamChat({ prompt: 'q' }, { onDone })).resolves.toBe('All set.');
    expect(onDone).toHaveBeenCalledTimes(1);
    respond(500);
    await expect(streamChat({ prompt: 'q' }, { onDone, onDelta: () => { throw new Error('x'); } })).resolves.toBe(CHAT_APOLOGY);
  });
});
