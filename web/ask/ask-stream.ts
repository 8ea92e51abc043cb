// Ask's own reading of the chat stream. Beside the generic client it can be
// stopped between events (and, with an abort signal, at once), turns every
// tool call into a step with an id of its own, takes text, citations and the
// end mark from one event together, and lets failures through to the caller.
// It also remembers which model each conversation last used.

import { apiStream } from '../foundation/api';
import type { ChatAction, ChatRequest, Citation } from '../foundation/chat-stream';
import { readStoredJson, writeStoredJson } from '../foundation/stored-json';

export const ASK_CHAT_PATH = '/api/desktop/chat';
export const CONV_MODEL_KEY = 'lyrvan.desk.ask.convModel';

/** One tool call of an answer. */
export interface ToolStep {
  id: string;
  tool: string;
  summary: string;
  /** The call's arguments as sent; absent when the event had none. */
  detail?: unknown;
  running: boolean;
  count?: number;
}

export interface AskStreamHandlers {
  shouldAbort?: () => boolean;
  onChatId?: (chatId: string) => void;
  onToolCall?: (step: ToolStep) => void;
  onToolResult?: (tool: string, count: number) => void;
  onAction?: (action: ChatAction & { action: string }) => void;
  onDelta?: (delta: string) => void;
  onCitations?: (citations: unknown[]) => void;
  onDone?: () => void;
}

export interface AskStreamOptions {
  /** Aborting it closes the request; streamAsk then resolves with the text so far. */
  signal?: AbortSignal;
}

/** A field as text: text as it is, a number or a flag written out, anything else empty. */
export function asText(value: unknown): string {
  if (typeof value === 'string') return value;
  if (typeof value === 'number' && Number.isFinite(value)) return String(value);
  if (typeof value === 'boolean') return String(value);
  return '';
}

function asCount(value: unknown): number {
  if (typeof value === 'number' && Number.isFinite(value)) return value;
  if (typeof value === 'string' && value.trim() !== '') {
    const n = Number(value);
    if (Number.isFinite(n)) return n;
  }
  return 0;
}

let stepCounter = 0;

/** "t" + epoch milliseconds in base 36 + a page-wide counter in base 36. */
export function newStepId(now: number = Date.now()): string {
  return 't' + now.toString(36) + (stepCounter++).toString(36);
}

/** The body as sent: the prompt always, every other field only when it has a value. */
export function askRequestBody(req: ChatRequest): ChatRequest {
  const body: ChatRequest = { prompt: req.prompt };
  for (const k of ['chat_id', 'llm_id', 'project_id', 'project', 'person'] as const) {
    const v = req[k];
    if (typeof v === 'string' && v !== '') body[k] = v;
  }
  return body;
}

function parseEvent(data: string): Record<string, unknown> | null {
  try {
    const v = JSON.parse(data) as unknown;
    return v && typeof v === 'object' && !Array.isArray(v) ? (v as Record<string, unknown>) : null;
  } catch {
    return null;
  }
}

/**
 * Sends one prompt and hands its events to the handlers as they arrive;
 * resolves with every delta joined once the stream ends, is stopped or is
 * marked done. Rejects with the stream's failure, except after the caller's
 * own abort.
 */
export async function streamAsk(req: ChatRequest, h: AskStreamHandlers = {}, options: AskStreamOptions = {}): Promise<string> {
  let answer = '';
  const { signal } = options;
  if (signal?.aborted) return answer;
  try {
    for await (const data of apiStream(ASK_CHAT_PATH, askRequestBody(req), { signal })) {
      if (h.shouldAbort?.() || signal?.aborted) break;
      const ev = parseEvent(data);
      if (!ev) continue;
      if (typeof ev.chat_id === 'string') h.onChatId?.(ev.chat_id);
      const kind = ev.kind;
      if (kind === 'tool_call') {
        const step: ToolStep = { id: newStepId(), tool: asText(ev.tool) || 'tool', summary: asText(ev.summary), running: true };
        if ('detail' in ev && ev.detail !== undefined) step.detail = ev.detail;
        h.onToolCall?.(step);
        continue;
      }
      if (kind === 'tool_result') {
        h.onToolResult?.(asText(ev.tool) || 'tool', asCount(ev.count));
        continue;
      }
      if (kind === 'action') {
        h.onAction?.({
          action: asText(ev.action),
          surface: ev.surface as string | undefined,
          intent: ev.intent as string | undefined,
          title: ev.title as string | undefined,
        });
        continue;
      }
      if (typeof ev.delta === 'string') {
        answer += ev.delta;
        h.onDelta?.(ev.delta);
      }
      if (Array.isArray(ev.citations)) h.onCitations?.(ev.citations);
      if (ev.done === true) {
        h.onDone?.();
        break;
      }
    }
  } catch (err) {
    if (signal?.aborted) return answer;
    throw err;
  }
  return answer;
}

/** The per-conversation model memory as stored; anything unreadable is empty. */
function storedModels(): Record<string, unknown> {
  const v = readStoredJson(CONV_MODEL_KEY);
  return v && typeof v === 'object' && !Array.isArray(v) ? (v as Record<string, unknown>) : {};
}

/** Records the model of a conversation; writes only when it changes. */
export function rememberChatModel(chatId: string, modelId: string): void {
  if (!chatId || !modelId || typeof chatId !== 'string' || typeof modelId !== 'string') return;
  const models = storedModels();
  if (models[chatId] === modelId) return;
  writeStoredJson(CONV_MODEL_KEY, { ...models, [chatId]: modelId });
}

/** The model last used in a conversation, if any. */
export function chatModelFor(chatId: string | undefined | null): string | undefined {
  if (!chatId) return undefined;
  const v = storedModels()[chatId];
  return typeof v === 'string' && v !== '' ? v : undefined;
}

export type { Citation };
