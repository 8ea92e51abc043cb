// Continuous dictation for the presence panel: one running transcript across
// as many recogniser runs as the pauses take. The recogniser stops by itself
// after a pause, so an end while dictation is on starts a new run 120 ms later.
//
// A recogniser that can never work (Chromium without its speech service
// answers "network" on every run, a missing microphone "audio-capture") or one
// that keeps ending without hearing anything would otherwise restart forever
// and leave the panel listening; dictation stops then and says why.
import { hasSpeechRecognition, RECOGNITION_UNSUPPORTED_TEXT, type Recognition, type RecognitionConstructor } from '../foundation/speech';
import { raiseDictationLevel, startDictationLevel, stopDictationLevel } from './audio-level';

export const RESTART_DELAY_MS = 120;
/** Runs in a row that end without a result before dictation gives up. */
export const EMPTY_RUN_LIMIT = 3;

/** Errors after which the next run simply starts again. */
const PASSING_ERRORS = new Set(['no-speech', 'aborted']);
/** Why dictation gave up after runs that heard nothing. */
export const NOTHING_HEARD = 'no-speech';

type TextCallback = (text: string) => void;
type ErrorCallback = (error: string) => void;

interface DictationState {
  rec: Recognition | null;
  on: boolean;
  finalText: string;
  onText: TextCallback | null;
  onError: ErrorCallback | null;
  restart: ReturnType<typeof setTimeout> | null;
  emptyRuns: number;
  heard: boolean;
}

const state: DictationState = {
  rec: null, on: false, finalText: '', onText: null, onError: null, restart: null, emptyRuns: 0, heard: false,
};

function constructor(): RecognitionConstructor | undefined {
  const g = globalThis as unknown as { SpeechRecognition?: RecognitionConstructor; webkitSpeechRecognition?: RecognitionConstructor };
  return g.SpeechRecognition ?? g.webkitSpeechRecognition;
}

/** True when the web view offers speech recognition. */
export function canDictate(): boolean {
  return hasSpeechRecognition();
}

export function isDictating(): boolean {
  return state.on;
}

// Transcripts are taken as the recogniser wrote them and only trimmed: the
// pieces of one event are joined as they come (a later piece carries its own
// leading blank), and each piece is trimmed where it is joined to the running
// text with one blank, so no seam ever doubles a blank.
const joinTrimmed = (a: string, b: string) => `${a} ${b.trim()}`.trim();

function clearRestart(): void {
  if (state.restart !== null) clearTimeout(state.restart);
  state.restart = null;
}

function dropRecogniser(): void {
  const rec = state.rec;
  state.rec = null;
  if (!rec) return;
  rec.onresult = null;
  rec.onerror = null;
  rec.onend = null;
  try {
    rec.stop();
  } catch {
    // Already stopped.
  }
  try {
    rec.abort();
  } catch {
    // Already gone.
  }
}

/** Ends dictation because it cannot go on, and tells the caller why. */
function giveUp(error: string): void {
  const onError = state.onError;
  state.on = false;
  clearRestart();
  dropRecogniser();
  stopDictationLevel();
  onError?.(error);
}

/** The end of one run (its end event, or a start that failed). */
function runEnded(): void {
  if (!state.on) return;
  state.emptyRuns = state.heard ? 0 : state.emptyRuns + 1;
  if (state.emptyRuns >= EMPTY_RUN_LIMIT) return giveUp(NOTHING_HEARD);
  clearRestart();
  state.restart = setTimeout(() => {
    state.restart = null;
    startRecogniser();
  }, RESTART_DELAY_MS);
}

function startRecogniser(): void {
  if (!state.on) return;
  const Ctor = constructor();
  if (typeof Ctor !== 'function') return giveUp('unsupported');
  let rec: Recognition;
  try {
    rec = new Ctor();
    rec.lang = (typeof navigator !== 'undefined' && navigator.language) || 'en-US';
    rec.interimResults = true;
    rec.continuous = true;
    rec.maxAlternatives = 1;
  } catch {
    state.heard = false;
    return runEnded();
  }
  state.rec = rec;
  state.heard = false;
  rec.onresult = (e) => {
    if (state.rec !== rec || !state.on) return;
    const finals: string[] = [];
    const interims: string[] = [];
    for (let i = e.resultIndex; i < e.results.length; i++) {
      const result = e.results[i];
      const text = result?.[0]?.transcript ?? '';
      (result?.isFinal ? finals : interims).push(text);
    }
    const finalText = finals.join('').trim();
    const interim = interims.join('').trim();
    if (finalText || interim) state.heard = true;
    if (finalText) state.finalText = joinTrimmed(state.finalText, finalText);
    state.onText?.(joinTrimmed(state.finalText, interim));
    raiseDictationLevel(0.45 + Math.min(0.5, (interim.length + finalText.length) / 42));
  };
  rec.onerror = (e) => {
    if (state.rec !== rec || !state.on) return;
    const error = e?.error || 'error';
    if (!PASSING_ERRORS.has(error)) giveUp(error);
  };
  rec.onend = () => {
    if (state.rec !== rec) return;
    state.rec = null;
    runEnded();
  };
  try {
    rec.start();
  } catch {
    // A run that cannot start counts as one that heard nothing.
    if (state.rec === rec) state.rec = null;
    runEnded();
  }
}

/**
 * Starts dictation; `onText` gets the running transcript (final words, then
 * the interim ones), `onError` the reason when dictation ends by itself.
 * Answers false, starting nothing, without speech recognition.
 */
export function startDictation(onText: TextCallback, onError?: ErrorCallback): boolean {
  if (!canDictate()) return false;
  clearRestart();
  dropRecogniser();
  state.on = true;
  state.finalText = '';
  state.emptyRuns = 0;
  state.onText = onText;
  state.onError = onError ?? null;
  startDictationLevel();
  startRecogniser();
  return true;
}

/** Ends dictation and answers the final transcript (without interim words). */
export function stopDictation(): string {
  state.on = false;
  clearRestart();
  dropRecogniser();
  stopDictationLevel();
  const text = state.finalText.trim();
  state.finalText = '';
  return text;
}

/** What the panel says when dictation ended by itself; nothing for a refused microphone. */
export function dictationStopMessage(error: string): string | null {
  switch (error) {
    case 'not-allowed':
    case 'service-not-allowed':
      return null;
    case 'network':
      return "Voice input stopped — the speech service can't be reached";
    case 'audio-capture':
      return 'Voice input stopped — no microphone was found';
    case 'language-not-supported':
      return "Voice input stopped — your language isn't supported";
    case NOTHING_HEARD:
      return 'Voice input stopped — no speech was heard';
    case 'unsupported':
      return RECOGNITION_UNSUPPORTED_TEXT;
    default:
      return `Voice input stopped (${error})`;
  }
}
