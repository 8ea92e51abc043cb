// The generic chat stream client: posts one question to the assistant and
// hands each server-sent event to the caller's callbacks, resolving with the
// whole answer text. It never rejects: when the service cannot be reached the
// answer is a fixed apology, shown where the answer would have been.

import { apiStream } from './api';

export const CHAT_PATH = '/api/desktop/chat';
export const CHAT_APOLOGY = "I couldn't reach your vault just now. Please try again.";

/** The body of one question; a field left unset is not sent. */
export interface ChatRequest {
  prompt: string;
  chat_id?: string;
  llm_id?: string;
  project_id?: string;
  project?: string;
  person?: string;
  research?: boolean;
}

export interface Citation {
  path?: string;
  page?: number;
  excerpt?: string;
  char_start?: number;
  char_end?: number;
  title?: string;
  source?: string;
  file?: string;
  doc?: string;
  url?: string;
  ref?: string;
  origin?: string;
  meta?: string;
}

/** What an "action" event asks of the page ("open_ids" opens a surface). */
export interface ChatAction {
  action?: string;
  surface?: string;
  intent?: string;
  title?: string;
}

/** One event of the stream; the service sends the fields of one kind at a time. */
export interface ChatEvent extends ChatAction {
  chat_id?: string;
  kind?: 'tool_call' | 'tool_result' | 'thought' | 'action' | (string & {});
  tool?: string;
  summary?: string;
  detail?: unknown;
  count?: number;
  text?: string;
  delta?: string;
  citations?: Citation[];
  done?: boolean;
}

export interface ChatStreamHandlers {
  onChatId?: (chatId: string) => void;
  onToolCall?: (tool: string | undefined, summary: string | undefined) => void;
  onToolResult?: (tool: string | undefined, count: number | undefined) => void;
  onThought?: (text: string) => void;
  onAction?: (action: ChatAction) => void;
  onDelta?: (delta: string) => void;
  onCitations?: (citations: Citation[]) => void;
  onDone?: () => void;
}

/** The cited vault path of a source: the first present of path, source, file, doc. */
export function citationPath(c: Citation): string | undefined {
  return c.path ?? c.source ?? c.file ?? c.doc;
}

function parseEvent(data: string): ChatEvent | null {
  try {
    const v = JSON.parse(data) as unknown;
    return v && typeof v === 'object' && !Array.isArray(v) ? (v as ChatEvent) : null;
  } catch {
    return null;
  }
}

/** Hands one event to the callbacks; answers true for the end mark. */
function deliver(ev: ChatEvent, h: ChatStreamHandlers, append: (delta: string) => void): boolean {
  if (typeof ev.chat_id === 'string' && ev.chat_id) h.onChatId?.(ev.chat_id);
  switch (ev.kind) {
    case 'tool_call':
      h.onToolCall?.(ev.tool, ev.summary);
      break;
    case 'tool_result':
      h.onToolResult?.(ev.tool, ev.count);
      break;
    case 'thought':
      h.onThought?.(typeof ev.text === 'string' ? ev.text : ev.text == null ? '' : String(ev.text));
      break;
    case 'action':
      h.onAction?.({ action: ev.action, surface: ev.surface, intent: ev.intent, title: ev.title });
      break;
    default:
      if (typeof ev.delta === 'string') {
        append(ev.delta);
        h.onDelta?.(ev.delta);
      } else if (Array.isArray(ev.citations)) {
        h.onCitations?.(ev.citations);
      }
  }
  return ev.done === true;
}

/** Asks one question; resolves with every delta joined, or the apology. Never rejects. */
export async function streamChat(req: ChatRequest, handlers: ChatStreamHandlers = {}): Promise<string> {
  let answer = '';
  let ended = false;
  const append = (delta: string) => {
    answer += delta;
  };
  try {
    for await (const data of apiStream(CHAT_PATH, req)) {
      const ev = parseEvent(data);
      if (ev && deliver(ev, handlers, append)) {
        ended = true;
        handlers.onDone?.();
        break;
      }
    }
  } catch {
    // The answer was complete and the caller's own end handler failed: it
    // has run once and the answer stands.
    if (ended) return answer;
    // Otherwise the service, the network or one of the callbacks failed.
    try {
      if (!answer) {
        answer = CHAT_APOLOGY;
        handlers.onDelta?.(answer);
      }
    } catch {
      // A failing onDelta must not keep onDone from running.
    }
    try {
      handlers.onDone?.();
    } catch {
      // Nothing makes streamChat reject.
    }
  }
  return answer;
}
