// The Ask surface's state and its one way of asking, `send`. Everything here
// lives while the surface is shown and is discarded when it is left; the
// service keeps the conversation under its id.
//
// Each send owns its assistant turn (by id) and an abort controller. Stop,
// New chat, reopening a conversation and leaving Ask abort that send's
// request at once: a stopped answer left unread would hold one of the
// browser's few connections to the service. From the stop on, the stopped
// send calls no handler and changes nothing but its own turn, and it never
// clears the running mark of a later send.

import { computed, signal, type ReadonlySignal } from '@preact/signals';
import { selectedLlmId, selectLlm } from '../foundation/assistant-prefs';
import type { ChatRequest } from '../foundation/chat-stream';
import { pushContext } from '../foundation/context-trail';
import { loadLlms, loadProjects, type LlmEntry, type Project } from '../foundation/loaders';
import { newestOnly } from '../foundation/newest-only';
import { openDocument } from '../foundation/open-requests';
import { perFrame } from '../foundation/per-frame';
import { navigate } from '../foundation/routing';
import { stopSpeaking } from '../foundation/speech';
import { toast } from '../foundation/toast';
import { personScope, projectScope } from '../foundation/work-scope';
import { rememberChatModel, streamAsk, type ToolStep } from './ask-stream';
import { actionTarget } from './chat-actions';
import { dedupeCitations, sourceTitle, type AskCitation } from './citations';
import { modelCaps, providerLabel, type ModelCapabilities } from './models';
import { CONTEXT_PANE, DOCUMENT_PANE, readPaneWidth } from './pane-widths';
import { addPendingApproval, isAutoApproved } from './tools';
import { followUpsFor } from './turn-text';
import { newTurnId, type AskTurn } from './turns';

export type { AskTurn } from './turns';

export const LIVE_READY = 'Answer ready.';
export const LIVE_INTERRUPTED = 'The reply was interrupted. You can retry.';

export const turns = signal<readonly AskTurn[]>([]);
export const composerText = signal('');
/** True while an answer runs (from `send` until its stream ends, fails or is stopped). */
export const answerRunning = signal(false);
/** The prompt of the last answer that failed, offered for Retry. */
export const failedPrompt = signal<string | null>(null);
export const liveText = signal('');
export const askModels = signal<readonly LlmEntry[]>([]);
export const askProjects = signal<readonly Project[]>([]);
/** The surface's own project scope; empty for all projects. Never stored. */
export const askProjectScope = signal('');
export const modelMenuOpen = signal(false);
export const contextShown = signal(false);
export const contextWidth = signal(CONTEXT_PANE.initial);
export const documentShown = signal(false);
export const documentWidth = signal(DOCUMENT_PANE.initial);
export const notice = signal('');
export const conversationId = signal<string | null>(null);

/** The selected model when the list has it, else the list's first; none for an empty list. */
export const currentModel = computed<LlmEntry | null>(() => {
  const list = askModels.value;
  const id = selectedLlmId.value;
  return list.find((m) => m?.id === id) ?? list[0] ?? null;
});

export const currentCaps = computed<ModelCapabilities | null>(() => {
  const m = currentModel.value;
  return m ? modelCaps(m) : null;
});

/** Called on every Stop (voice mode returns to idle there). */
const stopHooks = new Set<() => void>();

export function onStop(hook: () => void): () => void {
  stopHooks.add(hook);
  return () => stopHooks.delete(hook);
}

interface Run {
  controller: AbortController;
  stopped: boolean;
}

let active: Run | null = null;

function patchTurn(id: string, patch: (t: AskTurn) => Partial<AskTurn>): void {
  const list = turns.peek();
  const at = list.findIndex((t) => t.id === id);
  if (at === -1) return;
  const next = list.slice();
  next[at] = { ...list[at], ...patch(list[at]) };
  turns.value = next;
}

/** Shows a cited source: on the context trail (as the assistant's) and in the viewer. */
export function openCitation(c: AskCitation): void {
  pushContext(c.path, 'Lyrvan', sourceTitle(c.path));
  showCitation(c);
}

function showCitation(c: AskCitation): void {
  openDocument(c.path, { page: c.page, search: c.excerpt });
  documentShown.value = true;
}

function takeCitations(turnId: string, list: unknown[]): void {
  const cites = dedupeCitations(list);
  patchTurn(turnId, () => ({ citations: cites }));
  if (cites.length === 0) return;
  // All of them onto the trail first, so the first keeps "Lyrvan" as its origin
  // when the viewer's open request records it again.
  for (const c of cites) pushContext(c.path, 'Lyrvan', sourceTitle(c.path));
  showCitation(cites[0]);
}

function closeStep(turnId: string, tool: string, count: number): void {
  patchTurn(turnId, (t) => {
    const tools = (t.tools ?? []).slice();
    for (let i = tools.length - 1; i >= 0; i--) {
      if (tools[i].tool === tool && tools[i].running) {
        tools[i] = { ...tools[i], running: false, count };
        return { tools };
      }
    }
    return {};
  });
}

function announce(step: ToolStep): void {
  if (isAutoApproved(step.tool)) return;
  addPendingApproval({
    id: step.id,
    tool: step.tool,
    summary: step.summary,
    ...(step.detail !== undefined ? { detail: step.detail } : {}),
    ...(conversationId.peek() ? { chatId: conversationId.peek()! } : {}),
    createdAt: Date.now(),
  });
  contextShown.value = true;
}

function requestFor(prompt: string): ChatRequest {
  return {
    prompt,
    chat_id: conversationId.peek() ?? undefined,
    llm_id: selectedLlmId.peek(),
    project_id: askProjectScope.peek(),
    project: askProjectScope.peek() || projectScope.peek(),
    person: personScope.peek(),
  };
}

/** Starts this send's assistant turn (a fresh one, or the last one again for a retry); answers its id. */
// Counts the questions sent and the new chats begun, so that a conversation
// loaded meanwhile (a reopen from the history) knows it is older than them.
let begun = 0;
export const conversationStarts = (): number => begun;

function beginTurn(prompt: string, retry: boolean, drawn: ReadonlySignal<string>): string {
  begun++;
  const list = turns.peek();
  if (retry) {
    for (let i = list.length - 1; i >= 0; i--) {
      if (list[i].role !== 'assistant') continue;
      const id = list[i].id;
      patchTurn(id, () => ({ text: '', drawn, tools: [], citations: undefined, followups: undefined, streaming: true }));
      return id;
    }
  }
  const model = currentModel.peek();
  const caps = currentCaps.peek();
  const answer: AskTurn = {
    id: newTurnId(),
    role: 'assistant',
    text: '',
    drawn,
    tools: [],
    toolsCapable: caps?.tools ?? false,
    streaming: true,
  };
  if (model) {
    if (typeof model.id === 'string') answer.llmId = model.id;
    answer.llmLabel = providerLabel(model);
  }
  turns.value = [...list, { id: newTurnId(), role: 'user', text: prompt }, answer];
  return answer.id;
}

/**
 * Asks one prompt (or the failed prompt again, with `retry`) and resolves with
 * the answer's text: empty when the answer failed, or when another answer
 * is already running (then nothing is sent).
 */
export async function send(prompt: string, retry = false): Promise<string> {
  if (answerRunning.peek()) return '';
  const run: Run = { controller: new AbortController(), stopped: false };
  active = run;
  answerRunning.value = true;
  failedPrompt.value = null;
  // The text drawn so far is the turn's own signal: a send stopped meanwhile
  // can only ever draw into its own turn.
  const drawn = signal('');
  const turnId = beginTurn(prompt, retry, drawn);
  const live = () => !run.stopped;

  let text = '';
  // The answer is drawn every second frame at most, whatever the rate of
  // pieces: each drawing costs the frame its style, layout and paint, and
  // some 30 drawings a second read as smoothly as 60.
  const drawText = perFrame(
    () => {
      drawn.value = text;
    },
    undefined,
    2,
  );
  let failed = false;
  try {
    text = await streamAsk(
      requestFor(prompt),
      {
        shouldAbort: () => run.stopped,
        onChatId: (id) => {
          if (!live()) return;
          if (!conversationId.peek()) conversationId.value = id;
          const model = selectedLlmId.peek();
          if (model) rememberChatModel(id, model);
        },
        onToolCall: (step) => {
          if (!live()) return;
          announce(step);
          patchTurn(turnId, (t) => ({ tools: [...(t.tools ?? []), step] }));
        },
        onToolResult: (tool, count) => {
          if (live()) closeStep(turnId, tool, count);
        },
        onAction: (action) => {
          if (!live()) return;
          const target = actionTarget(action);
          if (!target) return;
          toast('Opening ' + target.word);
          navigate(target.route);
        },
        onDelta: (delta) => {
          if (!live()) return;
          text += delta;
          drawText.schedule();
        },
        onCitations: (list) => {
          if (live()) takeCitations(turnId, list);
        },
      },
      { signal: run.controller.signal },
    );
  } catch {
    failed = true;
    if (live()) {
      failedPrompt.value = prompt;
      liveText.value = LIVE_INTERRUPTED;
    }
  }
  drawText.cancel();
  const answered = !failed && text.trim() !== '';
  patchTurn(turnId, (t) => ({ text, drawn: undefined, streaming: false, followups: answered ? followUpsFor(t) : undefined }));
  if (active === run) {
    active = null;
    answerRunning.value = false;
  }
  if (answered && live()) liveText.value = LIVE_READY;
  return failed ? '' : text;
}

/** Stops the running answer (its text so far stays), speech output and voice mode's listening state. */
export function stopAnswer(): void {
  const run = active;
  active = null;
  if (run) {
    run.stopped = true;
    run.controller.abort();
  }
  answerRunning.value = false;
  stopSpeaking();
  for (const hook of [...stopHooks]) hook();
}

export function retry(): void {
  const prompt = failedPrompt.peek();
  if (prompt !== null) void send(prompt, true);
}

/** Sends the composer's text; blank text, or an answer already running, does nothing. */
export function sendComposer(): void {
  const prompt = composerText.peek().trim();
  if (!prompt || answerRunning.peek()) return;
  composerText.value = '';
  void send(prompt);
}

/** A new conversation; pending approvals, the notice and the project scope stay. */
export function newChat(): void {
  stopAnswer();
  begun++;
  conversationId.value = null;
  turns.value = [];
  failedPrompt.value = null;
  documentShown.value = false;
}

/** Puts a conversation opened elsewhere (the history) in place of the one shown. */
export function replaceConversation(next: readonly AskTurn[], chatId: string): void {
  turns.value = next;
  conversationId.value = chatId;
  failedPrompt.value = null;
  documentShown.value = false;
}

/** Picks a model from the menu; the open conversation remembers it. */
export function chooseModel(id: string): void {
  selectLlm(id);
  const chat = conversationId.peek();
  if (chat) rememberChatModel(chat, id);
  modelMenuOpen.value = false;
}

/** What a visit starts without. The composer's text is kept: a question typed and not sent survives going elsewhere and back. */
function resetState(): void {
  turns.value = [];
  answerRunning.value = false;
  failedPrompt.value = null;
  liveText.value = '';
  askModels.value = [];
  askProjects.value = [];
  askProjectScope.value = '';
  modelMenuOpen.value = false;
  contextShown.value = false;
  documentShown.value = false;
  notice.value = '';
  conversationId.value = null;
}

const loads = newestOnly();

/** A visit to the surface: fresh state, the model and project lists, the stored pane widths. Answers the leave. */
export function enterAsk(): () => void {
  resetState();
  contextWidth.value = readPaneWidth(CONTEXT_PANE);
  documentWidth.value = readPaneWidth(DOCUMENT_PANE);
  const ticket = loads.begin();
  void loadLlms().then((list) => {
    if (!ticket.current()) return;
    const models = Array.isArray(list) ? list.filter((m) => m && typeof m === 'object') : [];
    askModels.value = models;
    if (!selectedLlmId.peek()) {
      const pick = models.find((m) => m.default === true) ?? models[0];
      if (pick && typeof pick.id === 'string' && pick.id) selectLlm(pick.id);
    }
  });
  void loadProjects().then((list) => {
    if (ticket.current()) askProjects.value = Array.isArray(list) ? list.filter((p) => p && typeof p === 'object') : [];
  });
  return () => {
    loads.invalidate();
    stopAnswer();
    resetState();
  };
}
