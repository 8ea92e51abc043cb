// The presence panel's actions: one question at a time streamed
// into a short reply, cited sources into the context trail, chat actions that
// switch the surface, dictation into the input field and spoken replies.
import { selectedLlmId } from '../foundation/assistant-prefs';
import { streamChat, type ChatAction, type ChatRequest, type Citation } from '../foundation/chat-stream';
import { pushContext } from '../foundation/context-trail';
import { openDocument } from '../foundation/open-requests';
import { navigate } from '../foundation/routing';
import {
  hasSpeechSynthesis,
  isNativeApp,
  recognizeOnceNative,
  RECOGNITION_UNSUPPORTED_TEXT,
  speak,
  stopSpeaking,
} from '../foundation/speech';
import { toast } from '../foundation/toast';
import { personScope, projectScope } from '../foundation/work-scope';
import { pulseSpeakingLevel, startSpeakingLevel, stopSpeakingLevel } from './audio-level';
import { canDictate, dictationStopMessage, startDictation, stopDictation } from './dictation';
import { navItemByKey } from './navigation';
import { onPresenceReset, presenceInput, presenceReply, presenceState, voiceReplies } from './presence-state';
import { routeEntry } from './routes';

export * from './presence-state';

export const REPLY_TAIL = 260;
export const TOOL_FALLBACK = 'Searching your vault…';

// Each prompt and each spoken reply gets a number; callbacks of an older one
// change nothing once a newer one has started.
let promptSeq = 0;
let speechSeq = 0;

// The panel's reset (presence-state.ts) also ends what runs here.
onPresenceReset(() => {
  promptSeq++;
  stopDictation();
  endSpeech();
});

/** The body of a question: the prompt and, when set, the model, the focused project and "Just me". */
export function presenceRequest(prompt: string): ChatRequest {
  const req: ChatRequest = { prompt };
  if (selectedLlmId.value) req.llm_id = selectedLlmId.value;
  if (projectScope.value) {
    req.project_id = projectScope.value;
    req.project = projectScope.value;
  }
  if (personScope.value) req.person = personScope.value;
  return req;
}

/** The first non-empty of a citation's path, source, file and doc. */
export function citedPath(c: Citation): string {
  for (const v of [c?.path, c?.source, c?.file, c?.doc]) if (typeof v === 'string' && v) return v;
  return '';
}

function takeCitations(list: readonly Citation[]): void {
  list.forEach((c, i) => {
    const path = citedPath(c);
    if (!path) return;
    pushContext(path, 'Lyrvan', typeof c.title === 'string' && c.title ? c.title : undefined);
    if (i === 0) openDocument(path);
  });
}

function endSpeech(): void {
  speechSeq++;
  stopSpeaking();
  stopSpeakingLevel();
}

function speakAnswer(answer: string): void {
  const mine = ++speechSeq;
  startSpeakingLevel();
  speak(answer, {
    rate: 1,
    onBoundary: () => {
      if (mine === speechSeq) pulseSpeakingLevel();
    },
    onEnd: () => {
      if (mine !== speechSeq) return;
      stopSpeakingLevel();
      presenceState.value = 'idle';
    },
  });
}

/** Asks the given text, else the input text; a blank prompt does nothing. */
export async function sendPresencePrompt(text?: string): Promise<void> {
  const prompt = (text || presenceInput.value).trim();
  if (!prompt) return;
  const mine = ++promptSeq;
  const current = () => mine === promptSeq;
  // A new question silences the spoken reply to the last one.
  if (presenceState.peek() === 'speaking') endSpeech();
  presenceInput.value = '';
  presenceReply.value = '';
  presenceState.value = 'thinking';
  let answer = '';
  // The reply window is kept apart from the whole answer: slicing the growing
  // answer on every piece would copy all of it each time.
  let tail = '';
  let finished = false;
  const finish = () => {
    if (finished || !current()) return;
    finished = true;
    if (voiceReplies.value && hasSpeechSynthesis() && answer) {
      presenceState.value = 'speaking';
      speakAnswer(answer);
    } else {
      presenceState.value = 'idle';
    }
  };
  try {
    await streamChat(presenceRequest(prompt), {
      onToolCall: (_tool, summary) => {
        if (current() && !answer) presenceReply.value = summary || TOOL_FALLBACK;
      },
      onAction: (action) => {
        if (current()) handleChatAction(action);
      },
      onCitations: (list) => {
        if (current() && Array.isArray(list)) takeCitations(list);
      },
      onDelta: (delta) => {
        if (!current()) return;
        if (typeof delta !== 'string' || delta === '') return;
        const first = !answer;
        answer += delta;
        tail = (tail + delta).slice(-REPLY_TAIL);
        if (first) presenceState.value = 'speaking';
        presenceReply.value = tail;
      },
      onDone: finish,
    });
    // A stream that closes without its end mark still ends the turn.
    finish();
  } catch {
    if (current()) presenceState.value = 'idle';
  }
}

/** Voice replies on or off; off silences a reply being read and returns to idle at once. */
export function setVoiceReplies(on: boolean): void {
  voiceReplies.value = on;
  if (on) return;
  endSpeech();
  if (presenceState.peek() === 'speaking') presenceState.value = 'idle';
}

/** The orb and the microphone button. */
export async function toggleVoiceInput(): Promise<void> {
  if (presenceState.peek() === 'listening') {
    const transcript = stopDictation();
    presenceState.value = 'idle';
    if (transcript) await sendPresencePrompt(transcript);
    return;
  }
  if (isNativeApp()) {
    presenceState.value = 'listening';
    const heard = await recognizeOnceNative();
    if (presenceState.peek() === 'listening') presenceState.value = 'idle';
    const text = 'text' in heard && typeof heard.text === 'string' ? heard.text.trim() : '';
    if (text) await sendPresencePrompt(text);
    return;
  }
  // Without a recogniser the orb and the microphone say so instead of doing nothing.
  if (!canDictate()) {
    toast(RECOGNITION_UNSUPPORTED_TEXT);
    return;
  }
  presenceInput.value = '';
  const started = startDictation(
    (text) => {
      presenceInput.value = text;
    },
    (error) => {
      if (presenceState.peek() === 'listening') presenceState.value = 'idle';
      const message = dictationStopMessage(error);
      if (message) toast(message);
    },
  );
  if (started) {
    if (presenceState.peek() === 'speaking') endSpeech();
    presenceState.value = 'listening';
  }
}

/** An "open_ids" action with a surface switches to it ("memory" is the Sessions route). */
export function handleChatAction(action: ChatAction): void {
  if (!action || action.action !== 'open_ids' || !action.surface) return;
  const key = action.surface === 'memory' ? 'sessions' : action.surface;
  const target = navItemByKey(key) ?? routeEntry(key);
  let route = target?.route ?? '/home';
  if (key === 'documents' && (action.intent === 'new' || action.title)) route = '/documents?new=1';
  navigate(route);
  toast('Opening ' + (target?.label ?? action.surface));
}
