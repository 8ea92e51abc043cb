// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ApiError } from '../foundation/api';
import { askRequestBody, chatModelFor, CONV_MODEL_KEY, newStepId, rememberChatModel, streamAsk, type AskStreamHandlers } from './ask-stream';

const enc = new TextEncoder();
const ev = (o: unknown) => `data: ${JSON.stringify(o)}\n\n`;

/** Answers the chat path with `text` cut into two pieces at byte `cut` (or whole). */
function respondSplit(text: string, cut?: number) {
  const bytes = enc.encode(text);
  const pieces = cut === undefined ? [bytes] : [bytes.slice(0, cut), bytes.slice(cut)];
  const fetch = vi.fn(async (_url: string, init: RequestInit) => {
    const signal = init.signal;
    let next = 0;
    const body = new ReadableStream<Uint8Array>({
      pull(c) {
        if (signal?.aborted) return c.error(new DOMException('aborted', 'AbortError'));
        if (next < pieces.length) c.enqueue(pieces[next++]);
        else c.close();
      },
    });
    return new Response(body, { status: 200 });
  });
  vi.stubGlobal('fetch', fetch);
  return fetch;
}

function recorder() {
  const calls: unknown[][] = [];
  const rec = (name: string) => (...args: unknown[]) => void calls.push([name, ...args]);
  const handlers: AskStreamHandlers = {
    onChatId: rec('chatId'),
    onToolCall: (step) => calls.push(['toolCall', { ...step, id: typeof step.id }]),
    onToolResult: rec('toolResult'),
    onAction: rec('action'),
    onDelta: rec('delta'),
    onCitations: rec('citations'),
    onDone: rec('done'),
  };
  return { calls, handlers };
}

afterEach(() => vi.unstubAllGlobals());

const CASES = [
  {
    name: 'text, citations and done in one event: all three, in that order, and the end',
    text: ev({ delta: 'Früh ✓', citations: [{ path: 'a.md' }], done: true }) + ev({ delta: 'never' }),
    calls: [['delta', 'Früh ✓'], ['citations', [{ path: 'a.md' }]], ['done']],
    answer: 'Früh ✓',
  },
  {
    name: 'a tool call that carries a delta: the call only',
    text: ev({ kind: 'tool_call', tool: 'search_vault', summary: 'Searching', delta: 'lost', detail: { q: 'x' } }),
    calls: [['toolCall', { id: 'string', tool: 'search_vault', summary: 'Searching', detail: { q: 'x' }, running: true }]],
    answer: '',
  },
  {
    name: 'a chat id with a delta: both, the id first',
    text: ev({ chat_id: 'c1', delta: 'Hi' }) + ev({ chat_id: 'c1', done: true }),
    calls: [['chatId', 'c1'], ['delta', 'Hi'], ['chatId', 'c1'], ['done']],
    answer: 'Hi',
  },
  {
    name: 'a result without a count closes with 0; fields that are no text read as text or empty',
    text:
      ev({ kind: 'tool_result', tool: 'read_vault_file' }) +
      ev({ kind: 'tool_result', tool: { x: 1 }, count: '4' }) +
      ev({ kind: 'tool_call', tool: 12, summary: null }) +
      ev({ kind: 'action', surface: 'plan' }),
    calls: [
      ['toolResult', 'read_vault_file', 0],
      ['toolResult', 'tool', 4],
      ['toolCall', { id: 'string', tool: '12', summary: '', running: true }],
      ['action', { action: '', surface: 'plan', intent: undefined, title: undefined }],
    ],
    answer: '',
  },
  {
    name: 'noise is passed over: no JSON, no object, kinds without text; other kinds give their text',
    text: 'data: {nope\n\n' + 'data: [1]\n\n' + ev({ kind: 'thought', text: 'hm' }) + ev('text') + ev({ kind: 'mystery', delta: 'a' }) + ev({ delta: 'ok' }),
    calls: [['delta', 'a'], ['delta', 'ok']],
    answer: 'aok',
  },
];

describe('streamAsk', () => {
  it.each(CASES)('$name, wherever the body is cut', async ({ text, calls, answer }) => {
    const bytes = enc.encode(text).length;
    for (let cut = 0; cut <= bytes; cut++) {
      respondSplit(text, cut);
      const r = recorder();
      await expect(streamAsk({ prompt: 'q' }, r.handlers)).resolves.toBe(answer);
      expect(r.calls, `cut at byte ${cut}`).toEqual(calls);
    }
  });

  it('sends the prompt and only the fields that have a value', async () => {
    const fetch = respondSplit(ev({ done: true }));
    await streamAsk({ prompt: 'q', chat_id: '', llm_id: 'm1', project_id: '', project: 'prj', person: '' });
    const [url, init] = fetch.mock.calls[0];
    expect(url).toMatch(/\/api\/desktop\/chat$/);
    expect(JSON.parse(init.body as string)).toEqual({ prompt: 'q', llm_id: 'm1', project: 'prj' });
    expect(askRequestBody({ prompt: '', research: true } as never)).toEqual({ prompt: '' });
  });

  it('stops at the next event once asked, with the text received before', async () => {
    respondSplit(ev({ delta: 'one ' }) + ev({ delta: 'two' }) + ev({ done: true }));
    let stop = false;
    const seen: string[] = [];
    const answer = await streamAsk({ prompt: 'q' }, {
      shouldAbort: () => stop,
      onDelta: (d) => {
        seen.push(d);
        stop = true;
      },
      onDone: () => seen.push('done'),
    });
    expect([answer, seen]).toEqual(['one ', ['one ']]);
  });

  it("resolves with the text so far after the caller's abort, and rejects on a failure", async () => {
    const controller = new AbortController();
    respondSplit(ev({ delta: 'partial' }) + ev({ delta: ' more' }));
    const got = await streamAsk({ prompt: 'q' }, { onDelta: () => controller.abort() }, { signal: controller.signal });
    expect(got).toBe('partial');
    await expect(streamAsk({ prompt: 'q' }, {}, { signal: controller.signal })).resolves.toBe('');

    vi.stubGlobal('fetch', vi.fn(async () => new Response('upstream down', { status: 503 })));
    const failure = await streamAsk({ prompt: 'q' }).catch((e) => e);
    expect(failure).toBeInstanceOf(ApiError);
    expect([failure.status, failure.payload]).toEqual([503, 'upstream down']);
  });

  it('gives two calls in one millisecond different ids', () => {
    const a = newStepId(1_700_000_000_000);
    const b = newStepId(1_700_000_000_000);
    expect(a).not.toBe(b);
    expect(a.startsWith('t' + (1_700_000_000_000).toString(36))).toBe(true);
  });
});

describe('per-conversation model memory', () => {
  beforeEach(() => localStorage.clear());

  it('remembers a model per conversation and writes only what changes', () => {
    const set = vi.spyOn(Storage.prototype, 'setItem');
    rememberChatModel('', 'm1');
    rememberChatModel('c1', '');
    expect(set).not.toHaveBeenCalled();
    rememberChatModel('c1', 'm1');
    rememberChatModel('c1', 'm1');
    expect(set).toHaveBeenCalledTimes(1);
    rememberChatModel('c2', 'm2');
    expect(JSON.parse(localStorage.getItem(CONV_MODEL_KEY)!)).toEqual({ c1: 'm1', c2: 'm2' });
    expect([chatModelFor('c1'), chatModelFor('c3'), chatModelFor('')]).toEqual(['m1', undefined, undefined]);
    set.mockRestore();
  });

  it.each(['not json', '[1,2]', '"text"', '{"c1": 5}'])('reads the stored value %s as empty', (stored) => {
    localStorage.setItem(CONV_MODEL_KEY, stored);
    expect(chatModelFor('c1')).toBeUndefined();
    rememberChatModel('c9', 'm9');
    expect(chatModelFor('c9')).toBe('m9');
  });
});
